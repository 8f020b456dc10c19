#include <dirent.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// readline's headers need stdio first.
#include <readline/history.h>
#include <readline/readline.h>

#include "platform/command_history.h"
#include "platform/line_completion.h"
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

// The entries of a host folder, for completing file names.
std::vector<FolderEntry> list_host_folder(const std::string& folder) {
    std::vector<FolderEntry> entries;
    const std::string path = folder.empty() ? "." : folder;
    DIR* d = opendir(path.c_str());
    if (d == nullptr) return entries;
    while (const dirent* e = readdir(d)) {
        struct stat st {};
        const std::string name = e->d_name;
        // A link to a folder is a folder to the user.
        const bool is_folder = stat((folder + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        entries.push_back({name, is_folder});
    }
    closedir(d);
    return entries;
}

// What Tab completes. readline calls back without a context, so the words
// the console was last given are reachable from here; there is one console.
CompletionWords* prompt_words = nullptr;

// The candidates for the word that ends at `end`, in readline's form: the
// text to put in its place first, then the list to show (when several).
char** completion_matches(int start, int end) {
    const Completion found =
        complete_line(std::string_view(rl_line_buffer, static_cast<std::size_t>(rl_end)),
                      static_cast<std::size_t>(end), *prompt_words, list_host_folder);
    // readline breaks words at the same characters, so the starts agree.
    if (found.candidates.empty() || found.start != static_cast<std::size_t>(start)) return nullptr;
    const std::vector<std::string>& list = found.candidates;
    auto** matches = static_cast<char**>(std::malloc((list.size() + 2) * sizeof(char*)));
    if (matches == nullptr) return nullptr;
    std::size_t n = 0;
    if (list.size() == 1) {
        matches[n++] = strdup(list.front().c_str());
        // A folder goes on with a file name: no blank after it.
        if (list.front().back() == '\\') rl_completion_append_character = '\0';
    } else {
        matches[n++] = strdup(common_start(list).c_str());
        for (const std::string& candidate : list) matches[n++] = strdup(candidate.c_str());
    }
    matches[n] = nullptr;
    return matches;
}

// readline's completion function. Nothing may be thrown back through
// readline: a failure completes nothing.
extern "C" char** complete_at_prompt(const char*, int start, int end) {
    rl_attempted_completion_over = 1;  // never readline's own file names
    if (prompt_words == nullptr) return nullptr;
    try {
        return completion_matches(start, end);
    } catch (...) {
        return nullptr;
    }
}

class PosixConsole final : public Console {
public:
    PosixConsole()
        : terminal_(isatty(STDIN_FILENO) != 0),
          output_terminal_(isatty(STDOUT_FILENO) != 0),
          history_(history_place()) {
        catch_interrupts();
        if (terminal_) {
            rl_readline_name = "tavrin";
            rl_catch_signals = 0;  // Ctrl-C is ours (above), not readline's
            rl_getc_function = interruptible_getc;
            rl_attempted_completion_function = complete_at_prompt;
            rl_completer_word_break_characters = completion_separators;
            rl_basic_word_break_characters = completion_separators;
            prompt_words = &words_;
            using_history();
            stifle_history(static_cast<int>(CommandHistory::default_limit));
            for (const std::string& line : history_.load()) add_history(line.c_str());
        }
    }

    ~PosixConsole() override {
        if (prompt_words == &words_) prompt_words = nullptr;
    }

    void set_completion(const CompletionWords& words) override { words_ = words; }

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
    bool output_is_terminal() const override { return output_terminal_; }

    bool take_interrupt() override {
        const bool was = interrupt_pending != 0;
        interrupt_pending = 0;
        return was;
    }

private:
    // The prompt is already on the screen; readline is told so that it can
    // redraw the line correctly while the user edits.
    bool read_with_editing(std::string& line, std::string_view open_line) {
        std::string prompt(open_line);
        rl_already_prompted = 1;
        char* text = readline(prompt.c_str());
        rl_already_prompted = 0;
        if (text == nullptr) return false;
        line.assign(text);
        if (history_.add(line)) add_history(text);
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

    // The history file of an interactive session; a session fed from a
    // script keeps none, so that scripts do not crowd out what was typed.
    std::string history_place() const {
        return terminal_ ? history_file_path(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"))
                         : std::string();
    }

    bool terminal_;
    // Standard output's kind does not change while the program runs: it is
    // asked once, not at every progress step.
    bool output_terminal_;
    CommandHistory history_;
    CompletionWords words_;
};

}  // namespace

std::unique_ptr<Console> make_posix_console() {
    return std::make_unique<PosixConsole>();
}

}  // namespace tavrin
