#include "session/command_file.h"

namespace tavrin {

namespace {
// Only the first 80 characters of a line count; a line far longer than
// that (a binary file given to SUBMIT) is cut rather than held whole.
constexpr std::size_t kept_length = 1024;
// The most bytes one call reads of a line that does not end. A source
// without line ends (a device, a huge one-line file) is skipped through in
// such steps, with the reader free to look at Ctrl-C between them.
constexpr std::size_t step_length = 64 * 1024;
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
    std::size_t read = 0;
    for (;;) {
        if (pos_ >= buffer_.size() && !fill()) break;
        if (read == step_length) return true;  // a blank line for now; the line goes on
        const char c = buffer_[pos_++];
        ++read;
        in_line_ = true;
        if (c == '\n') break;
        if (partial_.size() < kept_length) partial_ += c;
    }
    if (!in_line_) return false;
    in_line_ = false;
    line.swap(partial_);
    partial_.clear();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++line_number_;
    return true;
}

}  // namespace tavrin
