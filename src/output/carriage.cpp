/*
 * Turns composed lines into device text, each line's first character choosing the movement before
 * it: '0' one blank line, '1' a form feed, '+' a return to the line's start, any other a new line.
 * The cursor's state carries across calls; note_read and finish put it back at a line's start.
 */
#include "output/carriage.h"

namespace tavrin {

std::string CarriageControl::render(const Composition& lines) {
    std::string out;
    render(lines, out);
    return out;
}

void CarriageControl::render(const Composition& lines, std::string& out) {
    for (const std::string& line : lines.lines) {
        if (open_) {
            // The previous layout left its line open: append, control
            // character and all.
            out += line;
            current_ += line;
        } else {
            // Already at a line's start, one newline fewer is needed: '0' after a read gives "\n",
            // after written text "\n\n".
            bool at_line_start = state_ != State::written;
            char control = line.empty() ? ' ' : line[0];
            std::string_view body =
                line.empty() ? std::string_view() : std::string_view(line).substr(1);
            switch (control) {
                case '0':
                    out += at_line_start ? "\n" : "\n\n";
                    break;
                case '1':
                    out += at_line_start ? "\f" : "\n\f";
                    break;
                case '+':
                    out += "\r";
                    break;
                default:
                    if (!at_line_start) out += "\n";
                    break;
            }
            current_.assign(body);
            out += body;
        }
        open_ = false;
        state_ = State::written;
    }
    // Set after the loop, so that only the next render's first line is appended whole.
    open_ = lines.open;
}

void CarriageControl::note_read() {
    state_ = State::after_read;
    open_ = false;
    current_.clear();
}

std::string CarriageControl::finish() {
    std::string out = state_ == State::written ? "\n" : "";
    state_ = State::fresh;
    open_ = false;
    current_.clear();
    return out;
}

}  // namespace tavrin
