#include "platform/command_history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace tavrin {
namespace {

std::vector<std::string> read_lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

bool write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Makes the folders of `path` that are missing, private to the user as
// state folders should be. Failures show up when the file is opened.
void make_folders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    }
}

}  // namespace

std::string history_file_path(const char* xdg_state_home, const char* home) {
    if (xdg_state_home != nullptr && xdg_state_home[0] == '/') {
        return std::string(xdg_state_home) + "/tavrin/history";
    }
    if (home != nullptr && home[0] != '\0')
        return std::string(home) + "/.local/state/tavrin/history";
    return {};
}

std::vector<std::string> CommandHistory::load() {
    if (path_.empty()) return {};
    std::vector<std::string> lines = read_lines(path_);
    lines_in_file_ = lines.size();
    counted_ = true;
    std::vector<std::string> kept;
    for (std::string& line : lines) {
        if (!line.empty()) kept.push_back(std::move(line));
    }
    if (kept.size() > limit_) kept.erase(kept.begin(), kept.end() - static_cast<long>(limit_));
    if (!kept.empty()) last_ = kept.back();
    return kept;
}

bool CommandHistory::add(const std::string& line) {
    if (line.find_first_not_of(" \t") == std::string::npos || line == last_) return false;
    last_ = line;
    if (!path_.empty()) append_to_file(line);
    return true;
}

void CommandHistory::append_to_file(const std::string& line) {
    if (!counted_) {
        lines_in_file_ = read_lines(path_).size();
        counted_ = true;
    }
    make_folders(path_);
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const bool written = write_all(fd, line + "\n");
    ::close(fd);
    if (!written) return;
    if (++lines_in_file_ > limit_) cut_back();
}

// The file is read again (another session may have added to it) and its last
// lines are written to a new file that replaces it in one step, so that a
// session ended half-way leaves the old file whole.
void CommandHistory::cut_back() {
    std::vector<std::string> lines = read_lines(path_);
    lines_in_file_ = lines.size();
    if (lines.size() <= limit_) return;
    std::string bytes;
    for (std::size_t i = lines.size() - limit_; i < lines.size(); ++i) bytes += lines[i] + "\n";
    const std::string fresh = path_ + ".new";
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const bool written = write_all(fd, bytes);
    ::close(fd);
    if (written && std::rename(fresh.c_str(), path_.c_str()) == 0) {
        lines_in_file_ = limit_;
    } else {
        std::remove(fresh.c_str());
    }
}

}  // namespace tavrin
