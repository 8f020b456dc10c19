#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio_ext.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host_files.h"
#include "platform/posix_platform.h"

namespace tavrin {
namespace {

class PosixByteFile final : public ByteFile {
public:
    explicit PosixByteFile(std::FILE* file) : file_(file) {}
    ~PosixByteFile() override { std::fclose(file_); }
    PosixByteFile(const PosixByteFile&) = delete;
    PosixByteFile& operator=(const PosixByteFile&) = delete;

    std::size_t read(void* data, std::size_t size) override {
        // System files are read a framing byte at a time between blocks:
        // one thread, so such a byte need not take the stream's lock.
        if (size == 1) {
            const int c = getc_unlocked(file_);
            if (c == EOF) return 0;
            *static_cast<unsigned char*>(data) = static_cast<unsigned char>(c);
            return 1;
        }
        return std::fread(data, 1, size, file_);
    }
    bool write(const void* data, std::size_t size) override {
        return std::fwrite(data, 1, size, file_) == size;
    }
    bool rewind() override {
        std::clearerr(file_);
        return std::fseek(file_, 0, SEEK_SET) == 0;
    }
    bool flush() override { return std::fflush(file_) == 0; }
    std::uint64_t size() const override {
        struct stat s {};
        return fstat(fileno(file_), &s) == 0 && s.st_size > 0
                   ? static_cast<std::uint64_t>(s.st_size)
                   : 0;
    }
    bool cut_back(std::size_t size) override {
        __fpurge(file_);  // what a full disk refused must not be written later
        const auto offset = static_cast<off_t>(size);
        return ftruncate(fileno(file_), offset) == 0 && fseeko(file_, offset, SEEK_SET) == 0;
    }

private:
    std::FILE* file_;
};

// How long the printer command may go without taking a byte of the report
// before it is given up, and how long it may take to end once the report is
// whole. `lp` copies what it reads to the spooler at once; a command that
// takes nothing for seconds will not take the rest either.
constexpr int printer_stall_ms = 10000;
constexpr int printer_end_ms = 10000;
// How long a starting lp is watched for ending at once.
constexpr int printer_start_ms = 200;

// Milliseconds on a clock that never goes back.
long long now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The printer: `lp` reading the report lines from a pipe. The pipe does not
// block: a command that stops reading (or never starts) holds a write up for
// at most printer_stall_ms, and a signal (Ctrl-C) ends the wait at once.
// A command that has ended before its input did (an error, as lp's with no
// printer set up) fails the next write.
class LpPrinter final : public TextSink {
public:
    LpPrinter(int pipe, pid_t child) : pipe_(pipe), child_(child) {}
    ~LpPrinter() override { end_input(); }
    LpPrinter(const LpPrinter&) = delete;
    LpPrinter& operator=(const LpPrinter&) = delete;

    // True when lp took the whole report and ended without an error.
    bool close() override {
        end_input();
        return !failed_ && ended_ && exit_status_ == 0;
    }

    // True when lp ends within `ms` milliseconds (before it has its input).
    bool ends_within(int ms) { return wait_for_end(ms); }
    // Stops lp unheard (it could not start).
    void give_up() { failed_ = true; }

    bool write(std::string_view text) override {
        if (failed_ || has_failed()) return false;
        pending_.append(text);
        return true;
    }
    bool flush() override {
        if (failed_ || has_failed()) return false;
        return send_pending();
    }

private:
    // Sends what is pending and closes lp's input, then waits for lp.
    void end_input() {
        if (pipe_ < 0) return;
        if (!failed_) send_pending();
        ::close(pipe_);
        pipe_ = -1;
        // The end of input lets lp submit the job and end; one that does not
        // end in time (or was given up) is stopped, with whatever it started.
        if (!ended_ && !(failed_ ? wait_for_end(0) : wait_for_end(printer_end_ms))) {
            stop(SIGTERM);
            if (!wait_for_end(500)) {
                stop(SIGKILL);
                wait_for_end(-1);
            }
            failed_ = true;  // stopped: the job may not have been submitted
        }
    }

    // Sends `signal` to lp's process group, or to lp alone when it has none.
    void stop(int signal) {
        if (kill(-child_, signal) != 0) kill(child_, signal);
    }

    // Whether lp has ended with an error, or at all: it would take no more.
    bool has_failed() {
        if (!ended_) wait_for_end(0);
        if (ended_) failed_ = true;
        return failed_;
    }

    // Reaps lp when it ends within `ms` milliseconds (for ever when negative).
    bool wait_for_end(int ms) {
        const long long deadline = now_ms() + ms;
        for (;;) {
            int status = 0;
            const pid_t got = waitpid(child_, &status, ms < 0 ? 0 : WNOHANG);
            if (got == child_ || (got < 0 && errno == ECHILD)) {
                ended_ = true;
                if (got == child_) exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
                return true;
            }
            if (got < 0 && errno != EINTR) return false;
            if (ms >= 0 && now_ms() >= deadline) return false;
            if (ms > 0) usleep(5000);
        }
    }

    // Writes what is pending; false (and the printer failed) when lp stops
    // taking it for printer_stall_ms, ends, or Ctrl-C interrupts the wait.
    // SIGINT is held back except while waiting, so that one that comes
    // between two waits still ends the next one.
    bool send_pending() {
        sigset_t hold, unheld;
        sigemptyset(&hold);
        sigaddset(&hold, SIGINT);
        sigprocmask(SIG_BLOCK, &hold, &unheld);
        std::size_t done = 0;
        long long last_progress = now_ms();
        while (done < pending_.size()) {
            const ssize_t n = ::write(pipe_, pending_.data() + done, pending_.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                last_progress = now_ms();
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) break;  // EPIPE: lp has gone
            const long long left = last_progress + printer_stall_ms - now_ms();
            if (left <= 0 || has_failed()) break;
            // At most a tenth of a second at a time, to see whether lp has ended.
            const long long wait = std::min<long long>(left, 100);
            const timespec timeout{0, static_cast<long>(wait) * 1000000L};
            pollfd out{pipe_, POLLOUT, 0};
            if (ppoll(&out, 1, &timeout, &unheld) < 0 && errno == EINTR) {
                break;  // Ctrl-C: the printer is given up, the interrupt stays noted
            }
        }
        sigprocmask(SIG_SETMASK, &unheld, nullptr);
        pending_.erase(0, done);
        if (pending_.empty()) return true;
        failed_ = true;
        return false;
    }

    int pipe_;
    pid_t child_;
    std::string pending_;
    bool ended_ = false;
    int exit_status_ = 0;
    bool failed_ = false;
};

std::string find_on_path(const char* program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

bool is_directory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of `dir` that stands for `part`: the exact name if it exists,
// otherwise the first entry in directory order that differs only in case.
std::string match_entry(const std::string& dir, const std::string& part) {
    std::string exact = dir + part;
    struct stat st {};
    if (part == "." || part == ".." || lstat(exact.c_str(), &st) == 0) return exact;
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return exact;
    std::string found;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, part.c_str()) == 0) {
            found = dir + e->d_name;
            break;
        }
    }
    closedir(d);
    return found.empty() ? exact : found;
}

// Host path of a typed name: "\" separates directories, every part is looked
// up without regard to case.
std::string host_path(std::string_view name) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : name) {
        if (c == '\\') {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(current);
    std::string path;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i == 0 && parts[i].empty()) {
            path = "/";
            continue;
        }
        path = match_entry(path, parts[i]);
        if (i + 1 < parts.size()) path += "/";
    }
    return path;
}

class PosixFileSystem final : public FileSystem {
public:
    Existence exists(std::string_view name) override {
        if (!is_valid_file_name(name)) return Existence::invalid_name;
        struct stat st {};
        return stat(host_path(name).c_str(), &st) == 0 ? Existence::present : Existence::absent;
    }

    std::unique_ptr<ByteFile> open_read(std::string_view name) override {
        if (!is_valid_file_name(name)) return nullptr;
        std::string path = host_path(name);
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return nullptr;
        struct stat st {};
        // Only plain files: a directory, a device or a pipe is no data file.
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            return nullptr;
        }
        std::FILE* f = fdopen(fd, "rb");
        if (f == nullptr) {
            close(fd);
            return nullptr;
        }
        return std::make_unique<PosixByteFile>(f);
    }

    std::unique_ptr<ByteFile> open_write(std::string_view name) override {
        if (!is_valid_file_name(name)) return nullptr;
        std::string path = host_path(name);
        if (is_directory(path)) return nullptr;
        // Opened without waiting (a pipe with no reader would block for
        // ever) and only then emptied, once it is known to be a plain file:
        // a pipe, a device or a socket is no report file.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
        if (fd < 0) return nullptr;
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 || ftruncate(fd, 0) != 0) {
            close(fd);
            return nullptr;
        }
        std::FILE* f = fdopen(fd, "wb");
        if (f == nullptr) {
            close(fd);
            return nullptr;
        }
        return std::make_unique<PosixByteFile>(f);
    }

    bool can_replace(std::string_view name) override {
        if (!is_valid_file_name(name)) return false;
        const std::string path = host_path(name);
        if (is_directory(path)) return false;
        const std::size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
        if (!is_directory(folder) || access(folder.c_str(), W_OK | X_OK) != 0) return false;
        // A name longer than the folder's file system allows, or a path
        // longer than the host takes, can never be created.
        const std::size_t base = path.size() - (slash == std::string::npos ? 0 : slash + 1);
        long name_max = pathconf(folder.c_str(), _PC_NAME_MAX);
        if (name_max <= 0) name_max = NAME_MAX;
        return base <= static_cast<std::size_t>(name_max) && path.size() < PATH_MAX;
    }

    bool replace(std::string_view name, std::string_view bytes) override {
        if (!is_valid_file_name(name)) return false;
        std::string path = host_path(name);
        if (is_directory(path)) return false;
        std::string error;
        return replace_host_file(path, bytes, error);
    }

    bool remove_file(std::string_view name) override {
        if (!is_valid_file_name(name)) return false;
        const std::string path = host_path(name);
        if (is_directory(path)) return false;
        return unlink(path.c_str()) == 0;
    }

    Folder folder_of(std::string_view name) override {
        if (!is_valid_file_name(name)) return {};
        const std::string path = host_path(name);
        const std::size_t slash = path.rfind('/');
        std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
        if (folder.empty()) folder = "/";
        if (is_directory(folder)) {
            if (char* real = realpath(folder.c_str(), nullptr)) {
                folder = real;
                std::free(real);
            }
            return {folder, true};
        }
        if (folder[0] != '/') {
            char here[PATH_MAX];
            if (getcwd(here, sizeof here) != nullptr) folder = std::string(here) + "/" + folder;
        }
        return {folder, false};
    }

    bool has_printer_command() override { return !find_on_path("lp").empty(); }

    bool too_many_files_open(std::string_view name) override {
        if (!is_valid_file_name(name)) return false;
        const int fd = open(host_path(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            close(fd);
            return false;
        }
        return errno == EMFILE || errno == ENFILE;
    }

    std::unique_ptr<TextSink> open_printer() override {
        std::string lp = find_on_path("lp");
        if (lp.empty()) return nullptr;
        int data[2];
        int exec_status[2];
        if (pipe2(data, O_CLOEXEC) != 0) return nullptr;
        if (pipe2(exec_status, O_CLOEXEC) != 0) {
            close(data[0]);
            close(data[1]);
            return nullptr;
        }
        const pid_t child = fork();
        if (child == 0) {
            // A process group of its own, so that a command that has to be
            // stopped is stopped with whatever it started. Ctrl-C at TAVRIN's
            // prompt must not cut a report short at the printer; a broken
            // pipe is lp's own concern again.
            setpgid(0, 0);
            signal(SIGINT, SIG_IGN);
            signal(SIGPIPE, SIG_DFL);
            dup2(data[0], STDIN_FILENO);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, STDOUT_FILENO);
                dup2(null, STDERR_FILENO);
            }
            char* const argv[] = {const_cast<char*>("lp"), nullptr};
            execv(lp.c_str(), argv);
            // The parent learns that lp could not start from this byte; a
            // started lp closes the pipe on exec instead.
            const char failed = 1;
            (void)!::write(exec_status[1], &failed, 1);
            _exit(127);
        }
        close(data[0]);
        close(exec_status[1]);
        if (child < 0) {
            close(data[1]);
            close(exec_status[0]);
            return nullptr;
        }
        setpgid(child, child);  // either side may come first
        char byte = 0;
        ssize_t got = 0;
        while ((got = ::read(exec_status[0], &byte, 1)) < 0 && errno == EINTR) {
        }
        close(exec_status[0]);
        auto printer = std::make_unique<LpPrinter>(data[1], child);
        if (got != 0 || fcntl(data[1], F_SETFL, fcntl(data[1], F_GETFL) | O_NONBLOCK) != 0) {
            printer->give_up();
            return nullptr;
        }
        // lp that has no printer to send to says so and ends at once: a
        // short look, so that OUTPUT itself reports it.
        if (printer->ends_within(printer_start_ms)) return nullptr;
        return printer;
    }
};

}  // namespace

std::unique_ptr<ByteFile> open_host_path(const std::string& path, std::string& error) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        error = std::strerror(S_ISDIR(st.st_mode) ? EISDIR : errno);
        close(fd);
        return nullptr;
    }
    std::FILE* f = fdopen(fd, "rb");
    if (f == nullptr) {
        error = std::strerror(errno);
        close(fd);
        return nullptr;
    }
    return std::make_unique<PosixByteFile>(f);
}

std::unique_ptr<FileSystem> make_posix_file_system() {
    return std::make_unique<PosixFileSystem>();
}

}  // namespace tavrin
