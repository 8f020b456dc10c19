// Read-command: turns typed lines (or the lines of a command file) into one
// command: its index in the command table and its argument text or tokens.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "output/screen.h"
#include "session/command_file.h"
#include "session/command_table.h"

namespace tavrin {

struct Command {
    int index = cmd_unknown;
    // Variable-list commands: token 1 is the command code, the others are
    // 12-character variable tokens (stem ending in column 8).
    std::vector<std::string> tokens;
    int words = 0;  // command word included
    // Word and number commands: the text after the command word; number
    // commands have it blank-filled to at least 10 characters.
    std::string argument;
};

// A variable name placed in its 12-character token: the stem ends in column 8.
std::string variable_token(std::string_view name);

// Whether a typed line starts with a command word.
bool holds_command(std::string_view line);

class CommandReader {
public:
    // `command_file` is the command input unit when it holds a file; the
    // reader ends it on end of file, on every error it reports and on
    // Ctrl-C. With `file_only` (a command file run from the command line)
    // the keyboard is never read for commands: input ends with the file.
    CommandReader(Screen& screen, std::unique_ptr<CommandFile>& command_file,
                  bool file_only = false)
        : screen_(screen), command_file_(command_file), file_only_(file_only) {
        screen_.set_command_test(holds_command);
    }

    // The next accepted command; nothing when the input has ended.
    std::optional<Command> read();
    // Whether a command file was ended by an error the reader reported.
    bool stopped_a_file() const { return stopped_a_file_; }
    // Where no one types at a terminal, and for a command file run from the
    // command line, writes the last message on the screen to standard error
    // as FILE:LINE: message, FILE the command file of the last command read
    // (<stdin> for the keyboard) and LINE the line it started on.
    void tell_error();
    // Whether tell_error() has written to standard error.
    bool told_an_error() const { return told_an_error_; }

private:
    enum class Joined { complete, overflow, end_of_input };
    Joined join_lines(std::string& text);
    bool parse(const std::string& joined, Command& command);
    bool parse_variable_list(const std::string& text, Command& command);
    void error(const Layout& layout, const Items& items = {});

    Screen& screen_;
    std::unique_ptr<CommandFile>& command_file_;
    // Notes the line just read as the start of a command.
    void note_start();

    bool file_only_;
    bool stopped_a_file_ = false;
    bool told_an_error_ = false;
    std::string source_ = "<stdin>";
    int source_line_ = 0;
};

}  // namespace tavrin
