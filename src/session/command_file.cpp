#include "session/command_file.h"

namespace tavrin {

namespace {
// Only the first 80 characters of a line count; a line far longer than
// that (a binary file given to SUBMIT) is cut rather than held whole.
constexpr std::size_t kept_length = 1024;
}  // namespace

bool CommandFile::fill() {
    if (at_end_) return false;
    char chunk[4096];
    std::size_t got = file_->read(chunk, sizeof chunk);
    if (got == 0) {
        at_end_ = true;
        return false;
    }
    buffer_.assign(chunk, got);
    pos_ = 0;
    return true;
}

bool CommandFile::read_line(std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
        if (pos_ >= buffer_.size() && !fill()) break;
        char c = buffer_[pos_++];
        any = true;
        if (c == '\n') break;
        if (line.size() < kept_length) line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (any) ++line_number_;
    return any;
}

}  // namespace tavrin
