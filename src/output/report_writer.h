// The report line buffer and the report line writer: procedures compose
// an 80-column line and emit it, with empty lines before and after, to the
// screen and to the output unit.
#pragma once

#include <string>

#include "output/layout.h"
#include "output/output_unit.h"
#include "output/screen.h"

namespace tavrin {

class ReportWriter {
public:
    static constexpr int width = 80;

    ReportWriter(Screen& screen, OutputUnit& unit) : screen_(screen), unit_(unit) {}

    // Composes the first line of the layout into the buffer; every position
    // not written is blank.
    void compose(const Layout& layout, const Items& items = {});
    // Sends the buffer: `before` empty lines (-1: the buffer is not sent,
    // only the empty lines after it), the line, `after` empty lines. Once
    // Ctrl-C has stopped the command (each line is a safe point: a listing
    // of a million cases is long), nothing more of its report is sent.
    void emit(int before, int after);
    // Composes and emits in one step.
    void line(const Layout& layout, const Items& items, int before = 0, int after = 0) {
        if (screen_.interrupted()) return;
        compose(layout, items);
        emit(before, after);
    }

    Screen& screen() { return screen_; }
    OutputUnit& output_unit() { return unit_; }
    bool output_is_screen() const { return unit_.is_screen(); }

private:
    Screen& screen_;
    OutputUnit& unit_;
    // Sends `count` empty lines (none: the device still takes an empty
    // write, which closes a line left open for input).
    void empty_lines(int count, bool to_screen);
    void send_buffer(bool to_screen);

    std::string buffer_ = std::string(width, ' ');
    // Reused from line to line, so that a report line allocates nothing.
    Composition composed_;
    Composition empty_;
    Composition line_;
};

}  // namespace tavrin
