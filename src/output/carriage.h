// How composed lines reach a character device (the screen, the printer):
// the first character of a line chooses the vertical movement before it.
#pragma once

#include <string>
#include <string_view>

#include "output/layout.h"

namespace tavrin {

class CarriageControl {
public:
    // The device text for the lines of one layout.
    std::string render(const Composition& lines);
    // The same appended to `out`.
    void render(const Composition& lines, std::string& out);
    // A line of input was read: the cursor stands at the start of a new line.
    void note_read();
    // The caller has ended the line itself: the cursor is at the start of a new one.
    void end_line() { note_read(); }
    // Text that ends the last line, for the end of the session.
    std::string finish();
    // True when the last layout left its line open for input (a prompt).
    bool line_open() const { return open_; }
    // True when something stands on the cursor's line.
    bool mid_line() const { return state_ == State::written; }
    // What the cursor's line shows so far (the prompt, for a line editor).
    const std::string& current_line() const { return current_; }

private:
    enum class State { fresh, after_read, written };
    State state_ = State::fresh;
    bool open_ = false;
    std::string current_;
};

}  // namespace tavrin
