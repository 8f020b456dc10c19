// The command lines typed at the prompt, kept from one session to the next
// in a file of one line each. Keeping them is a convenience, never a reason
// to fail: a file or folder that cannot be read or written means no history.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tavrin {

// Where the history file lives: $XDG_STATE_HOME/tavrin/history, or
// $HOME/.local/state/tavrin/history when XDG_STATE_HOME is unset, empty or
// not an absolute path (such a value is to be ignored). Empty when neither
// gives a place. The arguments are the two variables' values (null: unset).
std::string history_file_path(const char* xdg_state_home, const char* home);

class CommandHistory {
public:
    static constexpr std::size_t default_limit = 1000;

    // `path` empty: the lines are kept for this session only.
    explicit CommandHistory(std::string path, std::size_t limit = default_limit)
        : path_(std::move(path)), limit_(limit) {}

    // The lines kept by earlier sessions, oldest first, at most `limit`.
    std::vector<std::string> load();

    // Takes a line typed at the prompt. A blank line, or the line just
    // before it again, is not kept (false). A kept line is appended to the
    // file (its folders made first when missing); once the file holds more
    // than `limit` lines it is cut back to its last `limit`.
    bool add(const std::string& line);

private:
    void append_to_file(const std::string& line);
    void cut_back();

    std::string path_;
    std::size_t limit_;
    std::string last_;
    std::size_t lines_in_file_ = 0;  // as far as this session knows
    bool counted_ = false;           // lines_in_file_ has been read from the file
};

}  // namespace tavrin
