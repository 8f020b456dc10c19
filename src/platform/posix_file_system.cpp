#include <dirent.h>
#include <stdio_ext.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    bool cut_back(std::size_t size) override {
        __fpurge(file_);  // what a full disk refused must not be written later
        const auto offset = static_cast<off_t>(size);
        return ftruncate(fileno(file_), offset) == 0 && fseeko(file_, offset, SEEK_SET) == 0;
    }

private:
    std::FILE* file_;
};

// The printer: `lp` reading the report lines from a pipe.
class LpPrinter final : public TextSink {
public:
    LpPrinter(std::FILE* pipe, pid_t child) : pipe_(pipe), child_(child) {}
    ~LpPrinter() override {
        std::fclose(pipe_);
        int status = 0;
        while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    LpPrinter(const LpPrinter&) = delete;
    LpPrinter& operator=(const LpPrinter&) = delete;

    bool write(std::string_view text) override {
        return std::fwrite(text.data(), 1, text.size(), pipe_) == text.size();
    }
    bool flush() override { return std::fflush(pipe_) == 0; }

private:
    std::FILE* pipe_;
    pid_t child_;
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

    std::unique_ptr<TextSink> open_printer() override {
        std::string lp = find_on_path("lp");
        if (lp.empty()) return nullptr;
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return nullptr;
        pid_t child = fork();
        if (child < 0) {
            close(fds[0]);
            close(fds[1]);
            return nullptr;
        }
        if (child == 0) {
            // Ctrl-C at TAVRIN's prompt must not cut a report short at the printer.
            signal(SIGINT, SIG_IGN);
            dup2(fds[0], STDIN_FILENO);
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, STDOUT_FILENO);
                dup2(null, STDERR_FILENO);
            }
            char* const argv[] = {const_cast<char*>("lp"), nullptr};
            execv(lp.c_str(), argv);
            _exit(127);
        }
        close(fds[0]);
        std::FILE* f = fdopen(fds[1], "w");
        if (f == nullptr) {
            close(fds[1]);
            waitpid(child, nullptr, 0);
            return nullptr;
        }
        return std::make_unique<LpPrinter>(f, child);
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
