#include "platform/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace tavrin {

namespace {

std::string reason(int error_number) {
    return std::strerror(error_number);
}

// Writes all the bytes, through short writes and interrupted calls.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads up to `size` bytes, through interrupted calls; -1 on an error.
ssize_t read_some(int fd, void* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, data, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

constexpr std::size_t buffer_size = 65536;

// A plain file, read from the disk a buffer at a time on every pass.
class DiskInputFile final : public HostInputFile {
public:
    DiskInputFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
        buffer_.resize(buffer_size);
    }
    ~DiskInputFile() override { ::close(fd_); }
    DiskInputFile(const DiskInputFile&) = delete;
    DiskInputFile& operator=(const DiskInputFile&) = delete;

    std::size_t read(void* data, std::size_t size) override {
        auto* out = static_cast<char*>(data);
        std::size_t done = 0;
        while (done < size) {
            if (at_ == end_) {
                if (!error_.empty()) break;
                const ssize_t n = read_some(fd_, buffer_.data(), buffer_.size());
                if (n < 0) error_ = "cannot read " + path_ + ": " + reason(errno);
                if (n <= 0) break;
                at_ = 0;
                end_ = static_cast<std::size_t>(n);
            }
            const std::size_t n = std::min(size - done, end_ - at_);
            std::memcpy(out + done, buffer_.data() + at_, n);
            at_ += n;
            done += n;
        }
        return done;
    }
    bool rewind() override {
        at_ = end_ = 0;
        error_.clear();
        if (::lseek(fd_, 0, SEEK_SET) == 0) return true;
        error_ = "cannot read " + path_ + ": " + reason(errno);
        return false;
    }
    const std::string& error() const override { return error_; }

private:
    int fd_;
    std::string path_;
    std::string buffer_;
    std::size_t at_ = 0, end_ = 0;
    std::string error_;
};

// The bytes of a file that can be read only once, kept.
class KeptInputFile final : public HostInputFile {
public:
    explicit KeptInputFile(std::string bytes) : bytes_(std::move(bytes)) {}
    std::size_t read(void* data, std::size_t size) override {
        const std::size_t n = std::min(size, bytes_.size() - at_);
        if (n != 0) std::memcpy(data, bytes_.data() + at_, n);
        at_ += n;
        return n;
    }
    bool rewind() override {
        at_ = 0;
        return true;
    }
    const std::string& error() const override { return error_; }

private:
    std::string bytes_;
    std::size_t at_ = 0;
    std::string error_;
};

}  // namespace

std::unique_ptr<HostInputFile> open_host_file(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + path + ": " + reason(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        error = "cannot read " + path + ": " + reason(EISDIR);
        return nullptr;
    }
    if (S_ISREG(st.st_mode)) return std::make_unique<DiskInputFile>(fd, path);
    std::string bytes;
    char buffer[buffer_size];
    for (;;) {
        const ssize_t n = read_some(fd, buffer, sizeof buffer);
        if (n < 0) {
            error = "cannot read " + path + ": " + reason(errno);
            ::close(fd);
            return nullptr;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return std::make_unique<KeptInputFile>(std::move(bytes));
}

namespace {

// The file a path names, through any symbolic links: replacing a link's
// target keeps the link, as an editor's save does. A link that points
// nowhere yet names the file to create.
std::string through_links(std::string path) {
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) return path;
        target.resize(static_cast<std::size_t>(n));
        const std::size_t slash = path.rfind('/');
        if (!target.empty() && target.front() != '/' && slash != std::string::npos) {
            target = path.substr(0, slash + 1) + target;
        }
        path = target;
    }
    return path;
}

}  // namespace

bool same_host_file(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

HostFileReplacement::~HostFileReplacement() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void HostFileReplacement::fail(int error_number) {
    if (failure_ == 0) failure_ = error_number;
}

bool HostFileReplacement::open(std::string& error) {
    path_ = through_links(given_);
    const std::size_t slash = path_.rfind('/');
    folder_ = slash == std::string::npos ? std::string() : path_.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    if (base.empty() || base == "." || base == "..") {
        error = "cannot write " + given_ + ": not a file name";
        return false;
    }
    // The bytes go to a file with no name (where the file system has them),
    // which gets a hidden name beside the destination only once it is
    // complete, so that a process killed while writing leaves nothing
    // behind; then a rename puts it in place in one step. O_EXCL never takes
    // over a file that is already there. Only the start of a long base name
    // goes into the hidden one, so that any name the folder takes has a
    // temporary name the folder takes too.
    stem_ = base.substr(0, 200);
    const std::string dir = folder_.empty() ? std::string(".") : folder_;
    fd_ = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    unnamed_ = fd_ >= 0;
    for (int attempt = 0; attempt < 100 && !unnamed_ && fd_ < 0; ++attempt) {
        temporary_ = folder_ + "." + stem_ + ".tmp-" + std::to_string(::getpid()) + "-" +
                     std::to_string(attempt);
        fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        temporary_.clear();
        error = "cannot write " + given_ + ": " + reason(errno);
        return false;
    }
    buffer_.reserve(buffer_size);
    return true;
}

bool HostFileReplacement::write_buffer() {
    if (failure_ == 0 && fd_ >= 0 && !write_all(fd_, buffer_)) fail(errno);
    buffer_.clear();
    return failure_ == 0;
}

bool HostFileReplacement::write(const void* data, std::size_t size) {
    if (fd_ < 0 || failure_ != 0) return false;
    const std::string_view bytes(static_cast<const char*>(data), size);
    if (buffer_.size() + size > buffer_size) {
        if (!write_buffer()) return false;
        if (size >= buffer_size) {
            if (!write_all(fd_, bytes)) fail(errno);
            return failure_ == 0;
        }
    }
    buffer_.append(bytes);
    return true;
}

std::string HostFileReplacement::failure() const {
    return failure_ == 0 ? std::string() : "cannot write " + given_ + ": " + reason(failure_);
}

bool HostFileReplacement::flush() {
    return write_buffer();
}

bool HostFileReplacement::commit(std::string& error) {
    if (fd_ < 0) {
        error = "cannot write " + given_ + ": " + reason(EBADF);
        return false;
    }
    // The new file gets the permissions and, where the user may, the group
    // of the one it replaces: a private file stays private.
    struct stat old {};
    const bool replacing = ::stat(path_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    mode_t mode = old.st_mode & 07777;
    if (!replacing) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (write_buffer() && ::fchmod(fd_, mode) != 0) fail(errno);
    if (failure_ == 0 && replacing) {
        if (::fchown(fd_, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Not a member of the file's group: the group cannot widen who
            // reads the file, since it is the user's own group now.
        }
    }
    if (failure_ == 0 && ::fsync(fd_) != 0) fail(errno);
    if (failure_ == 0 && unnamed_) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 0; attempt < 100; ++attempt) {
            temporary_ = folder_ + "." + stem_ + ".tmp-" + std::to_string(::getpid()) + "-" +
                         std::to_string(attempt);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary_.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                break;
            }
            const int link_error = errno;
            temporary_.clear();
            if (link_error != EEXIST || attempt == 99) {
                fail(link_error);
                break;
            }
        }
    }
    if (::close(fd_) != 0) fail(errno);
    fd_ = -1;
    if (failure_ == 0 && ::rename(temporary_.c_str(), path_.c_str()) != 0) fail(errno);
    if (failure_ != 0) {
        error = failure();
        return false;  // the destructor removes the temporary file
    }
    temporary_.clear();
    return true;
}

bool replace_host_file(const std::string& path, std::string_view bytes, std::string& error) {
    HostFileReplacement file(path);
    if (!file.open(error)) return false;
    file.write(bytes.data(), bytes.size());
    return file.commit(error);
}

}  // namespace tavrin
