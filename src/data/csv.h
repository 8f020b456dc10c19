// Delimiter-separated values as RFC 4180 writes them: records end at a line
// end, fields are separated by one delimiter character (a comma, or the
// semicolon or tab that spreadsheets write in many locales), and a field in
// double quotes may hold delimiters, line ends and doubled quotes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace tavrin {

struct CsvRecord {
    std::vector<std::string> fields;
    int line = 0;             // the line on which the record starts, from 1
    bool empty_line = false;  // a line with nothing on it: one empty field
};

// Text that breaks the quoting rules, on the line where it was found.
struct CsvProblem {
    int line = 0;
    std::string what;
};

// The bytes of a text a buffer at a time, without the UTF-8 byte-order mark
// that may start it. Whatever is read stays in the buffer until taken.
class CsvInput {
public:
    CsvInput(ByteFile& file, std::size_t buffer_size);

    // The next byte, or -1 at the end of the text.
    int peek() {
        if (at_ == end_ && !fill()) return -1;
        return static_cast<unsigned char>(buffer_[at_]);
    }
    void skip() { ++at_; }
    // The bytes buffered from the next one on (empty only at the end).
    std::string_view ahead() {
        if (at_ == end_) fill();
        return std::string_view(buffer_.data() + at_, end_ - at_);
    }
    void skip(std::size_t n) { at_ += n; }

private:
    bool fill();

    ByteFile& file_;
    std::size_t read_size_;
    std::string buffer_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
};

// Reads a text's records one at a time from a byte file, keeping only the
// record at hand and a buffer of the text. Line ends may be CR LF, LF or
// CR; an empty line is a record of one empty field, marked as such (in a
// file of one column it is a value, elsewhere usually a stray line); a
// UTF-8 byte-order mark at the start is dropped. Text that breaks the
// quoting rules (text after a closing quote, a quote inside an unquoted
// field) is kept in its field and named as a problem, one for each field,
// and the reading goes on. A quote that is never closed swallows the rest
// of the text.
class CsvReader {
public:
    // Reads the file from where it stands, `buffer_size` bytes at a time.
    CsvReader(ByteFile& file, char delimiter, std::size_t buffer_size = 65536)
        : input_(file, buffer_size), delimiter_(static_cast<unsigned char>(delimiter)) {}

    // The next record, the problems found in it appended to `problems`.
    // False at the end of the text, or at a quote that is never closed
    // (then the last problem says so, and unclosed() is true).
    bool next(CsvRecord& record, std::vector<CsvProblem>& problems);
    bool unclosed() const { return unclosed_; }

private:
    bool skip_line_end();
    bool ends_field(int c) const { return c == delimiter_ || c == '\r' || c == '\n'; }

    CsvInput input_;
    int delimiter_;  // as peek() gives it
    int line_ = 1;
    bool unclosed_ = false;
};

// The delimiter of a text: the one of comma, semicolon and tab found most
// often outside quotes in its first line that is not empty (a comma on a
// tie, and when there is none of them). The file form reads from where the
// file stands up to the end of that line.
char find_delimiter(std::string_view text);
char find_delimiter(ByteFile& file);

// Splits a whole text into records as CsvReader reads them; the problems in
// order. False, with the records before it kept, at a quote that is never
// closed.
bool parse_csv(std::string_view text, char delimiter, std::vector<CsvRecord>& records,
               std::vector<CsvProblem>& problems);

// A field as it is written: in double quotes (inner quotes doubled) when it
// holds a comma, a quote, a line end, or blanks at either end; else as is.
std::string csv_field(std::string_view value);

}  // namespace tavrin
