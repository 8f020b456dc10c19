/*
 * Turns lines from a command file or the keyboard into accepted commands. join_lines() cleans each
 * line and joins comma-continued lines into one text of at most 800 characters; parse() normalises
 * that text, finds the command by its first two characters and splits out its argument;
 * parse_variable_list() checks and tokenises variable lists. read() repeats this until a command
 * is accepted or input ends. Every reported error goes through error(), which reports it, passes
 * it to tell_error() with the file and line noted by note_start(), and ends any running command
 * file.
 */
#include "session/command_reader.h"

#include "platform/terminal_text.h"

namespace tavrin {

namespace {

// Each line read is cut to this many characters before its trailing blanks are measured.
constexpr std::size_t physical_width = 80;
// Ten full physical lines fit exactly: 10 × 80 = 800.
constexpr std::size_t joined_capacity = 800;

// Built once on first use and shared by every caller that reports a malformed command.
const Layout& command_error() {
    static const Layout message("(' Error in command line.')");
    return message;
}

bool is_letter(char c) {
    return c >= 'A' && c <= 'Z';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Position after the last non-blank character (0 for a blank line).
std::size_t line_length(const std::string& line) {
    // For "AB  " the last non-blank is at 1, so the length is 2; an all-blank line gives npos and
    // so 0.
    std::size_t end = line.find_last_not_of(' ');
    return end == std::string::npos ? 0 : end + 1;
}

// Separators become blanks, letters upper case, runs of blanks one blank;
// the result ends with exactly one blank and does not start with one.
std::string normalise(const std::string& joined) {
    // Example: "lo x,y" becomes "LO X Y ", and " qu" becomes "QU ".
    std::string text;
    text.reserve(joined.size() + 1);
    const auto add = [&text](char c) {
        if (c == ',' || c == '*' || c == '/' || c == '=' || c == '+') c = ' ';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        // A blank is dropped when the text is still empty, so a leading blank never lands here.
        if (c == ' ' && !text.empty() && text.back() == ' ') return;
        text += c;
    };
    for (char c : joined) add(c);
    add(' ');
    // An empty or all-blank input ends as an empty string, so callers must check the size before
    // taking a two-character code.
    if (!text.empty() && text.front() == ' ') text.erase(0, 1);
    return text;
}

// The naming rules: a letter first, at most 8 stem characters of A-Z, 0-9
// and "_", and an optional subscript (d) or (dd) with no leading zero.
bool legal_variable_name(std::string_view word) {
    // Words reaching this point have at most 12 characters, because longer words are rejected
    // while the list is split.
    if (word.empty() || !is_letter(word[0])) return false;
    std::string_view stem = word;
    if (word.back() == ')') {
        std::size_t n = word.size();
        // "X(0)" matches this one-digit branch and leaves the stem "X".
        if (n >= 4 && word[n - 3] == '(' && is_digit(word[n - 2])) {
            stem = word.substr(0, n - 3);
        } else if (n >= 5 && word[n - 4] == '(' && word[n - 3] >= '1' && word[n - 3] <= '9' &&
                   is_digit(word[n - 2])) {
            // "X(12)" leaves the stem "X"; "X(01)" fails both branches because of the leading zero
            // and is rejected.
            stem = word.substr(0, n - 4);
        } else {
            return false;
        }
    }
    // A subscript with no stem, such as "(1)", is already refused by the letter test above.
    if (stem.empty() || stem.size() > 8) return false;
    for (char c : stem) {
        if (!is_letter(c) && !is_digit(c) && c != '_') return false;
    }
    return true;
}

}  // namespace

// Right-aligns the stem to column 8 and pads to token_width. Example: "ABC" gets 5 leading blanks
// and 4 trailing, "X(12)" gets 7 leading blanks and fills all 12.
std::string variable_token(std::string_view name) {
    std::size_t stem = name.find('(');
    if (stem == std::string_view::npos) stem = name.size();
    std::string token;
    if (stem < 8) token.assign(8 - stem, ' ');
    token += name;
    token.resize(token_width, ' ');
    return token;
}

void CommandReader::error(const Layout& layout, const Items& items) {
    screen_.begin_command();
    screen_.write(layout, items);
    tell_error();
    // The flag is set before the reset because once the file is gone there is nothing left to show
    // that one was running.
    if (command_file_) stopped_a_file_ = true;
    // command_file_ refers to the caller's own pointer, so this ends the file for the caller as
    // well.
    command_file_.reset();
}

void CommandReader::note_start() {
    if (command_file_) {
        // Called right after a line is read, so the line number is that of the command's first
        // line.
        source_ = command_file_->name();
        source_line_ = command_file_->line_number();
    } else {
        source_ = "<stdin>";
        source_line_ = screen_.line_number();
    }
}

void CommandReader::tell_error() {
    // At an interactive terminal, the message already on the screen is enough unless the reader is
    // in file-only mode.
    if (!file_only_ && screen_.keyboard_is_terminal()) return;
    if (screen_.last_message().empty()) return;
    std::string text = source_ + ":" + std::to_string(source_line_) + ": ";
    std::string message = screen_.last_message();
    mask_controls(message);
    text += message;
    text += '\n';
    screen_.write_error(text);
    // Reported by told_an_error().
    told_an_error_ = true;
}

CommandReader::Joined CommandReader::join_lines(std::string& joined) {
    static const Layout prompt("(' >', \\)");
    joined.clear();
    bool overflow = false;
    bool prompted = false;
    static const Layout file_interrupted("(' Command file interrupted.')");
    for (;;) {
        // Checked on every pass, so in file-only mode input ends as soon as the file is reset by
        // end of file, an error or Ctrl-C.
        if (!command_file_ && file_only_) return Joined::end_of_input;
        // Interrupts are only taken here while a file runs. The error resets the file, and the
        // partial command is dropped before the next pass.
        if (command_file_ && screen_.take_interrupt()) {
            // Ctrl-C while a command file runs stops the file.
            note_start();
            error(file_interrupted);
            joined.clear();
            overflow = false;
            prompted = false;
            continue;
        }
        if (!command_file_ && !prompted) {
            // A pending interrupt is discarded so that a stale Ctrl-C cannot cancel the line about
            // to be typed.
            screen_.take_interrupt();  // a Ctrl-C during the last command is spent
            screen_.write(prompt);
            prompted = true;
        }
        std::string line;
        bool got = command_file_ ? command_file_->read_line(line) : screen_.read_line(line, true);
        if (!got) {
            // End of keyboard input ends reading. End of a command file instead drops any
            // unfinished continued command and falls back to the keyboard.
            if (!command_file_) return Joined::end_of_input;
            command_file_.reset();
            joined.clear();
            overflow = false;
            prompted = false;
            continue;
        }
        if (!command_file_ && screen_.last_read_interrupted()) {
            // Ctrl-C at the prompt drops what has been typed, continuation
            // lines included, and prompts again.
            joined.clear();
            overflow = false;
            prompted = false;
            continue;
        }
        // Text beyond column 80 is ignored, so a comma placed past it does not continue the line.
        if (line.size() > physical_width) line.resize(physical_width);
        // Tabs from an editor count as blanks; other control characters (a
        // NUL, an escape) are shown as "?" wherever the line is echoed.
        for (char& c : line) {
            if (c == '\t') {
                c = ' ';
            } else if (const auto u = static_cast<unsigned char>(c);
                       u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F)) {
                c = '?';
            }
        }
        std::size_t length = line_length(line);
        // Blank lines are skipped, even between continued lines, and do not end a continuation.
        if (length == 0) {
            prompted = false;
            continue;
        }
        if (joined.empty() && !overflow) note_start();
        bool continued = line[length - 1] == ',';
        // Example: ten 80-character continued lines fill exactly 800. An eleventh line sets
        // overflow, and later lines are still read up to the first line without a comma, so the
        // whole overlong command is used up before the error.
        if (joined.size() + length > joined_capacity) {
            overflow = true;
        } else {
            joined.append(line, 0, length);
            // The trailing comma becomes a blank, which keeps the last word apart from the next
            // line's first word.
            if (continued) joined.back() = ' ';
        }
        prompted = false;
        if (!continued) return overflow ? Joined::overflow : Joined::complete;
    }
}

bool holds_command(std::string_view line) {
    // Used as the screen's command test. It cleans only tabs and width, not control characters,
    // before normalising like parse().
    std::string typed(line.substr(0, physical_width));
    for (char& c : typed) {
        if (c == '\t') c = ' ';
    }
    const std::string text = normalise(typed);
    // "Q" normalises to "Q ", whose code "Q " matches no slot.
    if (text.size() < 2) return false;
    const std::string_view code(text.data(), 2);
    for (const CommandSlot& slot : command_table) {
        if (slot.kind != ArgumentKind::none_slot && slot.code == code) return true;
    }
    return false;
}

std::optional<Command> CommandReader::read() {
    for (;;) {
        std::string joined;
        Joined status = join_lines(joined);
        if (status == Joined::end_of_input) return std::nullopt;
        if (status == Joined::overflow) {
            // More than ten full lines: the command cannot be held whole.
            error(command_error());
            continue;
        }
        Command command;
        // A false result means parse() has already reported the error, so the loop simply reads
        // again. An unknown code is still returned, with index cmd_unknown.
        if (parse(joined, command)) {
            screen_.begin_command();
            return command;
        }
    }
}

bool CommandReader::parse(const std::string& joined, Command& command) {
    std::string text = normalise(joined);
    command.index = cmd_unknown;
    if (text.size() >= 2) {
        std::string_view code(text.data(), 2);
        for (int slot = 0; slot < command_slots; ++slot) {
            const CommandSlot& s = command_table[static_cast<std::size_t>(slot)];
            if (s.kind != ArgumentKind::none_slot && s.code == code) {
                // Index 0 is reserved for unknown, so slot n is index n+1. The first match wins.
                command.index = slot + 1;
                break;
            }
        }
    }
    // An unrecognised code is not an error here; it is passed back with index cmd_unknown.
    if (command.index == cmd_unknown) return true;

    switch (command_table[static_cast<std::size_t>(command.index - 1)].kind) {
        case ArgumentKind::no_argument:
            return true;
        case ArgumentKind::word:
        case ArgumentKind::number: {
            std::size_t blank = text.find(' ');
            // The text always ends in one blank, so a first blank at the end means no argument was
            // typed.
            if (blank == text.size() - 1) {
                if (command.index == cmd_output) {
                    // OUTPUT with no argument is taken as "*", which HELP lists as the screen.
                    command.argument.assign(1, '*');
                    return true;
                }
                error(command_error());
                return false;
            }
            // Drops the command word and the final blank: "US DATA " (blank at 2, size 8) gives
            // "DATA". Further words are kept, as in "M X".
            command.argument = text.substr(blank + 1, text.size() - blank - 2);
            if (command_table[static_cast<std::size_t>(command.index - 1)].kind ==
                    ArgumentKind::number &&
                command.argument.size() < 10) {
                // "FR .5" gives ".5" followed by 8 blanks.
                command.argument.resize(10, ' ');
            }
            return true;
        }
        default:
            return parse_variable_list(text, command);
    }
}

bool CommandReader::parse_variable_list(const std::string& text, Command& command) {
    static const Layout too_long("(' Label for variable', I3, ' is too long.')");
    static const Layout too_many("(' Too many variables.  There is a limit of', I3)");
    static const Layout illegal("(' Illegal label for variable', I3, ':  ', A12)");
    static const Layout twice("(' Variable ', 12A1, ' used twice.')");

    // Count the words, stopping at the first that is too long or one too many.
    std::vector<std::string> words;
    words.reserve(16);  // room for the usual list
    std::string current;
    for (char c : text) {
        if (c != ' ') {
            current += c;
            // A word is rejected on reaching 13 characters. The number reported is its position
            // with the command word as 0, so "LO ABCDEFGHIJKLM" reports variable 1.
            if (current.size() == 13) {
                error(too_long, {static_cast<int>(words.size())});
                return false;
            }
            continue;
        }
        words.push_back(current);
        current.clear();
        // maximum_words counts the command word, so 255 variables are accepted and a 256th is
        // refused.
        if (static_cast<int>(words.size()) > maximum_words) {
            error(too_many, {maximum_words});
            return false;
        }
    }

    command.tokens.clear();
    command.tokens.reserve(words.size());
    for (std::size_t t = 0; t < words.size(); ++t) {
        const std::string& word = words[t];
        std::string token;
        if (t == 0) {
            // The command word is not checked against the naming rules; it is only padded.
            token = word;
            token.resize(token_width, ' ');
        } else {
            if (!legal_variable_name(word)) {
                std::string padded = word;
                padded.resize(token_width, ' ');
                // t counts variables from 1, and the padded word fills the A12 field.
                error(illegal, {static_cast<int>(t), padded});
                return false;
            }
            token = variable_token(word);
        }
        // Comparing finished tokens catches case differences, which normalise() has already
        // removed. The command word's left-aligned token cannot equal a right-aligned variable
        // token.
        for (const std::string& earlier : command.tokens) {
            if (earlier == token) {
                Items items;
                append_chars(items, token);
                error(twice, items);
                return false;
            }
        }
        command.tokens.push_back(token);
    }
    // Only after the duplicate checks is the command word cut to its two-character code: "LOWESS
    // " becomes "LO          ".
    command.tokens[0].replace(2, token_width - 2, token_width - 2, ' ');
    // Includes the command word, so the variable count is words − 1.
    command.words = static_cast<int>(words.size());
    return true;
}

}  // namespace tavrin
