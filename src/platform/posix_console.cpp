#include <errno.h>
#include <poll.h>
#include <signal.h>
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

// Set by Ctrl-C (SIGINT). A signal handler can reach nothing else, so this
// one flag lives outside the session.
volatile sig_atomic_t interrupt_pending = 0;

extern "C" void note_interrupt(int) {
    interrupt_pending = 1;
}

// Ctrl-C never ends the session: it is noted, and the reads below give way
// to it. SA_RESTART keeps every other system call (writes above all) from
// failing on it; poll is never restarted, so a waiting read still wakes.
void catch_interrupts() {
    struct sigaction action {};
    action.sa_handler = note_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

constexpr int end_of_input = -1;
constexpr int interrupted = -2;

// One byte of standard input, unbuffered; end_of_input at its end or on an
// error, interrupted when Ctrl-C was pressed while waiting (or before).
// SIGINT is held back between the look at the flag and the wait, so that a
// Ctrl-C in between cannot be missed until the next key.
int read_byte() {
    sigset_t hold, unheld;
    sigemptyset(&hold);
    sigaddset(&hold, SIGINT);
    for (;;) {
        sigprocmask(SIG_BLOCK, &hold, &unheld);
        if (interrupt_pending) {
            sigprocmask(SIG_SETMASK, &unheld, nullptr);
            return interrupted;
        }
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = ppoll(&input, 1, nullptr, &unheld);
        const int poll_error = errno;
        sigprocmask(SIG_SETMASK, &unheld, nullptr);
        if (ready < 0) {
            if (poll_error == EINTR) continue;
            return end_of_input;
        }
        unsigned char byte = 0;
        const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
        if (got == 1) return byte;
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return end_of_input;
    }
}

// readline's source of keys. Ctrl-C empties the line being edited and ends
// it, as a shell does; the console then reports the read as interrupted.
extern "C" int interruptible_getc(FILE*) {
    const int c = read_byte();
    if (c == interrupted) {
        rl_replace_line("", 0);
        return '\n';
    }
    return c == end_of_input ? EOF : c;
}

class PosixConsole final : public Console {
public:
    PosixConsole() : terminal_(isatty(STDIN_FILENO) != 0) {
        catch_interrupts();
        if (terminal_) {
            rl_readline_name = "tavrin";
            rl_catch_signals = 0;  // Ctrl-C is ours (above), not readline's
            rl_getc_function = interruptible_getc;
            rl_bind_key('\t', rl_insert);  // no file-name completion at the prompt
            using_history();
        }
    }

    void write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stdout); }

    void flush() override { std::fflush(stdout); }

    void write_error(std::string_view text) override {
        std::fflush(stdout);
        // On a terminal that shows both, the screen's line is still open:
        // the error line starts a line of its own.
        if (isatty(STDOUT_FILENO) != 0 && isatty(STDERR_FILENO) != 0) std::fputc('\n', stderr);
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }

    bool read_line(std::string& line, std::string_view open_line, bool command) override {
        std::fflush(stdout);
        if (terminal_ && command) return read_with_editing(line, open_line);
        return read_plain(line);
    }

    bool is_terminal() const override { return terminal_; }

    bool take_interrupt() override {
        const bool was = interrupt_pending != 0;
        interrupt_pending = 0;
        return was;
    }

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

    // A line without its line end. Ctrl-C ends the wait with what has been
    // read so far dropped: an empty answer (the interrupt stays noted). Only
    // the start of an overlong line is kept; nothing reads past column 80.
    static bool read_plain(std::string& line) {
        constexpr std::size_t kept_length = 1024;
        line.clear();
        bool any = false;
        for (;;) {
            const int c = read_byte();
            if (c == interrupted) {
                line.clear();
                return true;
            }
            if (c == end_of_input) {
                if (!any) return false;
                break;
            }
            any = true;
            if (c == '\n') break;
            if (line.size() < kept_length) line += static_cast<char>(c);
        }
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
