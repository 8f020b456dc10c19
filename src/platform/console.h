// The keyboard and the text screen: the only place that reads standard input
// or writes standard output.
#pragma once

#include <string>
#include <string_view>

#include "platform/line_completion.h"

namespace tavrin {

class Console {
public:
    virtual ~Console() = default;

    // Writes text to the screen as it stands (line ends already chosen by the caller).
    virtual void write(std::string_view text) = 0;
    virtual void flush() = 0;

    // Reads one line without its line end ("\n" or "\r\n"). `open_line` is what
    // the screen already shows on the cursor's line (the prompt); a line editor
    // needs it to redraw. `command` is set for the command prompt, which may
    // offer editing and history. False at end of input.
    virtual bool read_line(std::string& line, std::string_view open_line, bool command) = 0;

    // True when a person types at a terminal that echoes the input.
    virtual bool is_terminal() const = 0;

    // True when the screen text reaches a terminal (standard output), where
    // someone watches the stand-by and step lines of a long computation; a
    // transcript redirected to a file or a pipe does without them.
    virtual bool output_is_terminal() const { return false; }

    // Writes a line for whoever runs TAVRIN from a script (standard error):
    // where in the commands an error was met, and its message.
    virtual void write_error(std::string_view text) { (void)text; }

    // True once for a Ctrl-C pressed since the last call. A read that Ctrl-C
    // interrupts returns an empty line; the interrupt stays to be taken.
    virtual bool take_interrupt() { return false; }

    // What Tab may complete at the command prompt from now on: the command
    // words and the active file's variables. A console without line editing
    // has no use for it.
    virtual void set_completion(const CompletionWords& words) { (void)words; }
};

}  // namespace tavrin
