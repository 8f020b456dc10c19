/*
 * Sends every screen line through one carriage control to the console and keeps what the last
 * failed command's message needs, taking it out lazily only when asked. Keyboard reads go through
 * take_line, which first hands back a line a question left for the command reader; where no one
 * types at a terminal, each line read is echoed so the screen reads like a typed session. A Ctrl-C
 * seen at a safe point stays set until take_interrupt clears it. Progress lines are paced by call
 * count and clock.
 */
#include "output/screen.h"

#include <utility>

#include "platform/terminal_text.h"

namespace tavrin {

namespace {

bool is_line_end(char c) {
    return c == '\n' || c == '\r' || c == '\f';
}

}  // namespace

void Screen::write(const Composition& lines) {
    progress_shown_ = false;
    device_text_.clear();
    control_.render(lines, device_text_);
    console_.write(device_text_);
    // Everything written after begin_failure is kept, blank lines too, so that last_message can
    // join its lines.
    if (failed_) failure_text_ += device_text_;
    // Text that holds more than blanks is kept (its buffer traded for the
    // kept one's) for last_message().
    for (char c : device_text_) {
        if (c != ' ' && !is_line_end(c)) {
            // After the swap device_text_ holds the previous kept text, which the next write
            // clears before reuse.
            std::swap(device_text_, last_text_);
            message_taken_ = false;
            return;
        }
    }
}

const std::string& Screen::last_message() const {
    if (message_taken_) return last_message_;
    message_taken_ = true;
    if (failed_) {
        // Each line of the failure's text without its blanks, one blank between.
        last_message_.clear();
        std::size_t from = 0;
        while (from < failure_text_.size()) {
            std::size_t end = from;
            while (end < failure_text_.size() && !is_line_end(failure_text_[end])) ++end;
            std::size_t first = failure_text_.find_first_not_of(' ', from);
            std::size_t last = failure_text_.find_last_not_of(' ', end == 0 ? 0 : end - 1);
            // first may lie on a later line when this one is all blanks, so it must stay before
            // end to count.
            if (first < end && last != std::string::npos && last >= first) {
                if (!last_message_.empty()) last_message_ += ' ';
                last_message_.append(failure_text_, first, last + 1 - first);
            }
            // Skips the line end itself; a CR LF pair gives an empty line between, which adds
            // nothing.
            from = end + 1;
        }
        return last_message_;
    }
    // The last line that holds more than blanks, without its leading blanks.
    std::size_t end = last_text_.size();
    while (end > 0 && (last_text_[end - 1] == ' ' || is_line_end(last_text_[end - 1]))) --end;
    // The text held only blanks and line ends: the message stays as it was last built.
    if (end == 0) return last_message_;
    // Example: " Bad name.  \n" trims back to end just after the dot, walks from back to the
    // line's start, skips the blank, and gives "Bad name.".
    std::size_t from = end - 1;
    while (from > 0 && !is_line_end(last_text_[from - 1])) --from;
    while (last_text_[from] == ' ') ++from;
    last_message_.assign(last_text_, from, end - from);
    return last_message_;
}

void Screen::write(const Layout& layout, const Items& items) {
    layout.compose(items, composed_);
    write(composed_);
}

bool Screen::take_interrupt() {
    const bool pressed = console_.take_interrupt();
    // A stop by interrupted() counts too, and is cleared here, so the command reader takes each
    // interrupt once.
    const bool was = pressed || stopped_;
    stopped_ = false;
    return was;
}

bool Screen::interrupted() {
    if (!stopped_ && console_.take_interrupt()) stopped_ = true;
    return stopped_;
}

void Screen::write_progress(const Layout& layout, const Items& items, bool last) {
    if (!shows_progress()) return;
    // Example: over 1000 calls the clock is read only at the 256th, 512th and 768th, and a line is
    // written only if a second has passed since the last one.
    if (progress_shown_ && !last) {
        // The clock is read every 256th step only: a step may take less
        // time than reading it.
        if (clock_ == nullptr || ++progress_calls_ % 256 != 0) return;
        if (clock_->elapsed_ms() - progress_at_ < 1000) return;
    }
    write(layout, items);
    progress_shown_ = true;
    progress_calls_ = 0;
    progress_at_ = clock_ != nullptr ? clock_->elapsed_ms() : 0;
}

namespace {

bool is_blank(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

}  // namespace

bool is_letter_or_blank(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    return first == std::string_view::npos ||
           line.find_first_not_of(" \t\r", first + 1) == std::string_view::npos;
}

// The left line keeps its own line number, not the count of lines read since.
bool Screen::take_line(std::string& line, bool command) {
    if (left_for_command_) {
        line = std::move(*left_for_command_);
        left_for_command_.reset();
        line_number_ = left_line_number_;
        last_read_interrupted_ = false;
        return true;
    }
    bool got = console_.read_line(line, control_.current_line(), command);
    last_read_interrupted_ = console_.take_interrupt();
    // Lines left for the command reader are not counted again when taken.
    if (got) line_number_ = ++lines_taken_;
    return got;
}

void Screen::echo(const std::string& line) {
    // The echo follows a prompt; where no prompt is open it gets a line
    // of its own, so that it does not run into the last text written.
    if (!line.empty() && control_.mid_line() && !control_.line_open()) console_.write("\n");
    std::string shown = line;
    mask_controls(shown, true);
    console_.write(shown);
    console_.write("\n");
}

bool Screen::read_line(std::string& line, bool command) {
    if (!command && !console_.is_terminal()) {
        // A pause read without a terminal goes through read_answer with is_blank, so a command
        // line is left for the command reader; only end of input gives false.
        return read_answer(line, is_blank) != Answer::end_of_input;
    }
    bool got = take_line(line, command);
    if (!got) {
        // Ends the prompt's open line when input ends.
        console_.write("\n");
    } else if (!console_.is_terminal()) {
        echo(line);
    }
    control_.note_read();
    return got;
}

Screen::Answer Screen::read_answer(std::string& line, AnswerTest is_answer) {
    std::string read;
    if (!take_line(read, false)) {
        console_.write("\n");
        control_.note_read();
        line.clear();
        return Answer::end_of_input;
    }
    Answer answer = Answer::given;
    // At a terminal the person's typing already shows, so nothing is echoed.
    if (console_.is_terminal()) {
        control_.note_read();
        line = std::move(read);
        return answer;
    }
    if (!is_answer(read) && holds_command_ != nullptr && holds_command_(read)) {
        left_for_command_ = std::move(read);
        left_line_number_ = line_number_;
        read.clear();
        answer = Answer::not_given;
    }
    echo(read);
    control_.note_read();
    line = std::move(read);
    return answer;
}

void Screen::pause(const Layout& prompt) {
    write(prompt);
    std::string ignored;
    read_line(ignored);
}

void Screen::write_hint(const Layout& layout, const Items& items) {
    const std::string message = last_message();
    const bool failed = failed_;
    // With failed_ set, write would add the hint to the failure text, and last_message would
    // return the joined failure text rather than the hint line.
    failed_ = false;  // the hint is no part of a failure's own text
    write(layout, items);
    const std::string hint = last_message();
    failed_ = failed;
    last_message_ = message.empty() ? hint : message + " " + hint;
    message_taken_ = true;
}

void Screen::write_error(std::string_view text) {
    // Ending the line in the carriage control keeps its next screen write from assuming the line
    // is still open.
    if (control_.mid_line()) {
        console_.write("\n");
        control_.end_line();
    }
    console_.write_error(text);
}

void Screen::finish() {
    console_.write(control_.finish());
    console_.flush();
}

}  // namespace tavrin
