// The screen unit and the keyboard: messages, prompts, pauses and the
// screen copy of every report line.
#pragma once

#include <string>

#include "output/carriage.h"
#include "output/layout.h"
#include "platform/console.h"

namespace tavrin {

class Screen {
public:
    explicit Screen(Console& console) : console_(console) {}

    void write(const Composition& lines);
    void write(const Layout& layout, const Items& items = {});

    // Reads one line from the keyboard (standard input). When no one types
    // at a terminal the line is written after the prompt, so that a piped
    // session's screen reads like a typed one. False at end of input. A read
    // that Ctrl-C ends gives an empty line, the answer it stands for.
    bool read_line(std::string& line, bool command = false);
    // Whether Ctrl-C ended the last read.
    bool last_read_interrupted() const { return last_read_interrupted_; }
    // Whether Ctrl-C was pressed since the last read or the last call.
    bool take_interrupt() { return console_.take_interrupt(); }

    // The Press Enter pause: the prompt layout, then one line read and ignored.
    void pause(const Layout& prompt);

    // Ends the session's last line.
    void finish();

private:
    Console& console_;
    CarriageControl control_;
    bool last_read_interrupted_ = false;
    // Reused from line to line, so that writing a line allocates nothing.
    Composition composed_;
    std::string device_text_;
};

}  // namespace tavrin
