// What the parts of tavrin-data share: the small text rules of names and
// messages, the command line as the verbs receive it, and text output a
// buffer at a time. Not for use outside src/data/data_tool_*.cpp.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/system_file.h"
#include "platform/file_system.h"
#include "platform/host_files.h"

namespace tavrin::data_tool {

inline bool is_letter(char c) {
    return c >= 'A' && c <= 'Z';
}
inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
inline bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s);
std::string_view without_trailing_blanks(std::string_view s);

// The first `most` bytes of a text, fewer when the cut would fall inside a
// UTF-8 character.
std::size_t utf8_cut(std::string_view text, std::size_t most);

// The text with its control characters shown as "?".
std::string printable(std::string_view text);

// Longest a cell or a number is shown in a message before it is cut.
inline constexpr std::size_t shown_bytes = 40;

// The value TAVRIN computes on (a 32-bit value widened to 64 bits) in the
// fewest digits that read back to it, so that importing the export gives
// the same numbers; appended to `out`.
void append_value(std::string& out, double v);

// Why a system file's header cannot be read.
std::string header_failure(HeaderStatus status, std::string_view source);

// The comment records that keep the names --rename made, for each
// (name as a user writes it, CSV header) pair; none when there are none.
std::vector<std::string> renamed_comments(
    const std::vector<std::pair<std::string, std::string>>& renamed);

// The words of one command after its name: the options (each with its
// value, if it takes one) and the file arguments.
struct CommandLine {
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> files;

    // The value of the option's first appearance; null when it is absent.
    const std::string* value(const std::string& option) const {
        for (const auto& [name, value] : options) {
            if (name == option) return &value;
        }
        return nullptr;
    }
};

// Each verb's work on host files, once its command line has the right
// number of files and only its own options. Returns the exit status.
int run_import(const CommandLine& line, std::ostream& out, std::ostream& err);
int run_export(const CommandLine& line, std::ostream& out, std::ostream& err);
int run_info(const CommandLine& line, std::ostream& out, std::ostream& err);
int run_list(const CommandLine& line, std::ostream& out, std::ostream& err);

// Writes "tavrin-data: MESSAGE" as a line to `err`; returns 1, the exit
// status of a failure.
int fail(std::ostream& err, const std::string& message);

// A text in double quotes, as messages name files.
std::string quoted(std::string_view s);

// Text written a buffer at a time into a byte file.
class TextOutput {
public:
    explicit TextOutput(ByteFile& file) : file_(file) {}

    void write(std::string_view text) {
        buffer_ += text;
        if (buffer_.size() >= buffer_size) flush();
    }
    // Writes what is buffered and flushes the file; false if any write
    // failed.
    bool finish() {
        flush();
        ok_ = file_.flush() && ok_;
        return ok_;
    }

private:
    static constexpr std::size_t buffer_size = 65536;
    void flush() {
        ok_ = file_.write(buffer_.data(), buffer_.size()) && ok_;
        buffer_.clear();
    }

    ByteFile& file_;
    std::string buffer_;
    bool ok_ = true;
};

// Standard output (or any stream) as a byte file to write.
class StreamByteFile final : public ByteFile {
public:
    explicit StreamByteFile(std::ostream& out) : out_(out) {}
    std::size_t read(void*, std::size_t) override { return 0; }
    bool write(const void* data, std::size_t size) override {
        out_.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        return static_cast<bool>(out_);
    }
    bool rewind() override { return false; }
    bool flush() override { return static_cast<bool>(out_.flush()); }

private:
    std::ostream& out_;
};

// What export and list make of a system file's rectangular data: a first
// reading that makes sure every case can be read, so that a damaged file
// gives no output at all, and a second that writes the text as it goes.
class SystemFileText {
public:
    SystemFileText(ByteFile& file, std::string_view source) : reader_(file), source_(source) {}
    virtual ~SystemFileText() = default;
    // "" when every case can be read, else the reason.
    virtual std::string check() = 0;
    // "" when the whole text was written, else the reason it stopped.
    virtual std::string write(TextOutput& out) = 0;

protected:
    // Reads the header, from the start of the file: "" or the reason the
    // cases cannot be read.
    std::string open_cases(SystemFileHeader& header);
    // Once read_case has returned false: "" when the data ended with the
    // file, else that the file is damaged after `cases` cases.
    std::string end_of_cases(long cases) const;
    // What a second reading says when the file is not what the first read.
    std::string changed_while_read() const;

    SystemFileReader reader_;
    std::string source_;
};

// Both readings, the text whole into `text`; "" or the reason.
std::string text_in_memory(SystemFileText& verb, std::string& text);

// The first reading of a host file: "" or the reason, a failed read first.
std::string check_host_file(SystemFileText& verb, const HostInputFile& file);

// The second reading of a host file, the text to standard output: what is
// written stays written, and a failure is told after it. Returns the exit
// status.
int text_to_stream(SystemFileText& verb, const HostInputFile& file, std::ostream& out,
                   std::ostream& err);

}  // namespace tavrin::data_tool
