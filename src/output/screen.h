// The screen unit and the keyboard: messages, prompts, pauses and the
// screen copy of every report line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "output/carriage.h"
#include "output/layout.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace tavrin {

// A line of one letter, or a blank line: answers to a question that takes a
// letter even where the letter starts a command word.
bool is_letter_or_blank(std::string_view line);

class Screen {
public:
    explicit Screen(Console& console) : console_(console) {}

    void write(const Composition& lines);
    void write(const Layout& layout, const Items& items = {});

    // Reads one line from the keyboard (standard input): a command line
    // (`command` set) or the answer to a pause. When no one types at a
    // terminal the line is written after the prompt, so that a piped
    // session's screen reads like a typed one, and a pause never takes a
    // line that holds a command: that line is left for the command reader
    // and the pause counts as answered with Enter, so that a script without
    // blank lines loses no command. False at end of input. A read that
    // Ctrl-C ends gives an empty line, the answer it stands for.
    bool read_line(std::string& line, bool command = false);

    // A question's answer. At a terminal every line is an answer. Otherwise
    // a line that `is_answer` refuses and that holds a command is left for
    // the command reader, and the question is told so (not_given) with
    // `line` empty; any other line is the answer the question judges.
    enum class Answer { given, not_given, end_of_input };
    using AnswerTest = bool (*)(std::string_view line);
    Answer read_answer(std::string& line, AnswerTest is_answer);
    // How to tell a line that holds a command (the command reader's rule).
    void set_command_test(AnswerTest holds_command) { holds_command_ = holds_command; }
    // Whether Ctrl-C ended the last read.
    bool last_read_interrupted() const { return last_read_interrupted_; }
    // Whether Ctrl-C was pressed since the last read or the last call,
    // or stopped a computation (below) since then.
    bool take_interrupt();
    // The question a long computation asks at each safe point (a pass, a
    // step, an iteration of its outer loops): has Ctrl-C been pressed? Once
    // the answer is yes it stays yes, so that every level of the computation
    // stops, until the command reader takes the interrupt.
    bool interrupted();
    // Whether a computation stopped for Ctrl-C since the interrupt was last taken.
    bool stopped_by_interrupt() const { return stopped_; }

    // Whether someone watches the screen at a terminal: the stand-by and step
    // lines of a long computation are shown only then.
    bool shows_progress() const { return console_.output_is_terminal(); }
    // A progress line, on the screen only and only where someone watches.
    // While a progress line is the last thing on the screen, the next one
    // replaces it about once a second (on the clock given to set_clock;
    // without one, never), and always when it is the `last` of its kind:
    // a step counter of a million steps writes a few lines, not a million.
    void write_progress(const Layout& layout, const Items& items = {}, bool last = false);
    // The clock that paces progress lines.
    void set_clock(Clock* clock) { clock_ = clock; }

    // Whether a person types at a terminal.
    bool keyboard_is_terminal() const { return console_.is_terminal(); }
    // The number of the keyboard line last read (1 for the first).
    int line_number() const { return line_number_; }

    // The last line of text written since begin_command(), without its
    // leading blanks: the message of a command that failed. After
    // begin_failure(), every line written since then, joined by blanks.
    void begin_command() {
        last_text_.clear();
        last_message_.clear();
        message_taken_ = true;
        failure_text_.clear();
        failed_ = false;
    }
    const std::string& last_message() const;
    // The command ends without its result (degenerate data and the like):
    // the lines written from here to its end say why, and a batch run
    // reports them as it reports an error.
    void begin_failure() {
        failed_ = true;
        failure_text_.clear();
        message_taken_ = false;
    }
    // A line after the message of a failed command that says what was
    // wrong where the message does not. Standard error gets both as one
    // line: last_message() then gives the message and this line.
    void write_hint(const Layout& layout, const Items& items = {});
    // Whether the command now running has called begin_failure().
    bool command_failed() const { return failed_; }
    // One line to standard error. A screen line still open is ended first,
    // so that where both streams reach one log each line stays whole.
    void write_error(std::string_view text);

    // The Press Enter pause: the prompt layout, then one line read and ignored.
    void pause(const Layout& prompt);

    // Ends the session's last line.
    void finish();

private:
    // Reads a line as it was typed, the line a question left first.
    bool take_line(std::string& line, bool command);
    // Shows a line read where no one types at a terminal.
    void echo(const std::string& line);

    Console& console_;
    AnswerTest holds_command_ = nullptr;
    std::optional<std::string> left_for_command_;
    int left_line_number_ = 0;
    int lines_taken_ = 0;
    int line_number_ = 0;
    // The device text of the last write that held more than blanks; its
    // last such line is taken out when the message is asked for (a failed
    // command's), not at every write.
    std::string last_text_;
    mutable std::string last_message_;
    mutable bool message_taken_ = true;
    bool failed_ = false;
    std::string failure_text_;  // the device text since begin_failure()
    CarriageControl control_;
    bool last_read_interrupted_ = false;
    bool stopped_ = false;
    Clock* clock_ = nullptr;
    bool progress_shown_ = false;   // a progress line is the screen's last text
    std::int64_t progress_at_ = 0;  // when it was written
    unsigned progress_calls_ = 0;   // since then
    // Reused from line to line, so that writing a line allocates nothing.
    Composition composed_;
    std::string device_text_;
};

}  // namespace tavrin
