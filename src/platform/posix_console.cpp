#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// readline's headers need stdio first.
#include <readline/history.h>
#include <readline/readline.h>

#include "platform/posix_platform.h"

namespace tavrin {
namespace {

class PosixConsole final : public Console {
public:
    PosixConsole() : terminal_(isatty(STDIN_FILENO) != 0) {
        if (terminal_) {
            rl_readline_name = "tavrin";
            rl_bind_key('\t', rl_insert);  // no file-name completion at the prompt
            using_history();
        }
    }

    void write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }

    void flush() override { std::fflush(stdout); }

    bool read_line(std::string& line, std::string_view open_line, bool command) override {
        std::fflush(stdout);
        if (terminal_ && command) return read_with_editing(line, open_line);
        return read_plain(line);
    }

    bool is_terminal() const override { return terminal_; }

private:
    // The prompt is already on the screen; readline is told so that it can
    // redraw the line correctly while the user edits.
    static bool read_with_editing(std::string& line, std::string_view open_line) {
        std::string prompt(open_line);
        rl_already_prompted = 1;
        char* text = readline(prompt.c_str());
        rl_already_prompted = 0;
        if (text == nullptr) return false;
        line.assign(text);
        if (!line.empty()) add_history(text);
        std::free(text);
        return true;
    }

    static bool read_plain(std::string& line) {
        char* buffer = nullptr;
        std::size_t capacity = 0;
        ssize_t got = getline(&buffer, &capacity, stdin);
        if (got < 0) {
            std::free(buffer);
            return false;
        }
        line.assign(buffer, static_cast<std::size_t>(got));
        std::free(buffer);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }

    bool terminal_;
};

}  // namespace

std::unique_ptr<Console> make_posix_console() {
    return std::make_unique<PosixConsole>();
}

}  // namespace tavrin
