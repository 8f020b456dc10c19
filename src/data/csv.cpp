/*
 * Reads delimited text from a ByteFile and writes single fields back out. CsvInput buffers the
 * reads and skips a leading byte-order mark. CsvReader takes one record per next() call, handling
 * quoted fields, doubled quotes and CR, LF or CRLF line ends while counting lines. Malformed text
 * is recorded in the problems list and reading continues, except for an unclosed quote, which ends
 * it. find_delimiter guesses the separator from the first non-blank line, parse_csv reads a whole
 * string into records, and csv_field quotes a value for output.
 */
#include "data/csv.h"

#include <algorithm>

#include "data/string_file.h"

namespace tavrin {

// A buffer size of zero is raised to one so that every refill can still read something.
CsvInput::CsvInput(ByteFile& file, std::size_t buffer_size)
    : file_(file), read_size_(std::max<std::size_t>(buffer_size, 1)) {
    // The byte-order mark needs its three bytes at hand.
    buffer_.resize(std::max<std::size_t>(read_size_, 3));
    // Reads repeat because a read may return fewer bytes than asked. A file shorter than three
    // bytes ends the loop with end_ below 3.
    while (end_ < 3) {
        const std::size_t n = file_.read(buffer_.data() + end_, buffer_.size() - end_);
        if (n == 0) break;
        end_ += n;
    }
    // The mark is skipped only at the very start of the file, never after a refill.
    if (std::string_view(buffer_.data(), end_).starts_with("\xEF\xBB\xBF")) at_ = 3;
}

bool CsvInput::fill() {
    at_ = 0;
    // Asks for read_size_ bytes, not the buffer's size, which may have been enlarged to three for
    // the mark. Returns false at end of file.
    end_ = file_.read(buffer_.data(), read_size_);
    return end_ != 0;
}

// CRLF counts as one line end, and so does a lone CR. Any other byte is left unread and false is
// returned.
bool CsvReader::skip_line_end() {
    const int c = input_.peek();
    if (c == '\r') {
        input_.skip();
        if (input_.peek() == '\n') input_.skip();
    } else if (c == '\n') {
        input_.skip();
    } else {
        return false;
    }
    ++line_;
    return true;
}

bool CsvReader::next(CsvRecord& record, std::vector<CsvProblem>& problems) {
    // After an unclosed quote the reader stays finished: every later call returns false without
    // reading.
    if (unclosed_ || input_.peek() < 0) return false;
    record.line = line_;
    record.empty_line = false;
    std::size_t count = 0;
    // The record's strings keep their room from one record to the next.
    auto next_field = [&]() -> std::string& {
        if (count == record.fields.size()) record.fields.emplace_back();
        std::string& field = record.fields[count++];
        field.clear();
        return field;
    };
    // A line with nothing on it gives exactly one empty field and is flagged empty_line.
    if (skip_line_end()) {
        next_field();
        record.fields.resize(count);
        record.empty_line = true;
        return true;
    }
    for (;;) {
        std::string& field = next_field();
        if (input_.peek() == '"') {
            // The problem for an unclosed field names the line where its quote opened, not the
            // last line reached.
            const int opened = line_;
            input_.skip();
            for (;;) {
                // The plain bytes up to the next quote or line end at once.
                const std::string_view ahead = input_.ahead();
                // find_first_of returns npos when no quote or line end is ahead; the min caps it
                // to the whole view.
                const std::size_t plain = std::min(ahead.find_first_of("\"\r\n"), ahead.size());
                field.append(ahead.substr(0, plain));
                input_.skip(plain);
                const int c = input_.peek();
                if (c < 0) {
                    problems.push_back({opened, "a quoted field is not closed"});
                    unclosed_ = true;
                    return false;
                }
                input_.skip();
                if (c == '"') {
                    if (input_.peek() == '"') {
                        field += '"';
                        input_.skip();
                        continue;
                    }
                    break;
                }
                // Line ends inside quotes stay in the field. A CR followed by LF is counted once,
                // when the LF comes.
                if (c == '\n' || (c == '\r' && input_.peek() != '\n')) ++line_;
                field += static_cast<char>(c);
            }
            // Text between a closing quote and the next delimiter or line end is kept. For
            // example, "ab"c gives the field abc together with a problem entry.
            if (const int c = input_.peek(); c >= 0 && !ends_field(c)) {
                problems.push_back({line_, "text after the closing quote of a field"});
                for (int d = c; d >= 0 && !ends_field(d); d = input_.peek()) {
                    field += static_cast<char>(d);
                    input_.skip();
                }
            }
        } else {
            bool quote_inside = false;
            for (;;) {
                const std::string_view ahead = input_.ahead();
                std::size_t n = 0;
                while (n < ahead.size() && !ends_field(static_cast<unsigned char>(ahead[n]))) {
                    quote_inside = quote_inside || ahead[n] == '"';
                    ++n;
                }
                field.append(ahead.substr(0, n));
                input_.skip(n);
                // Stopping short of the view's end means a field-ending byte was found. A full,
                // non-empty view means the field may continue, so the next stretch is taken.
                if (n < ahead.size() || ahead.empty()) break;
            }
            if (quote_inside) {
                problems.push_back({line_, "a quote inside a field that does not start with one"});
            }
        }
        // A delimiter always starts another field, so "a,b," at a line end gives three fields, the
        // last one empty.
        if (input_.peek() == delimiter_) {
            input_.skip();
            continue;
        }
        // At end of input there is no line end; skip_line_end then returns false and the record
        // ends anyway.
        skip_line_end();
        break;
    }
    record.fields.resize(count);
    return true;
}

// Counts each candidate outside quotes on the first non-blank line. Ties go to the earlier
// candidate, and a line with none gives a comma. For example, "a;b;c,d" counts two semicolons and
// one comma, so ';' is chosen.
char find_delimiter(ByteFile& file) {
    CsvInput input(file, 65536);
    while (input.peek() == '\r' || input.peek() == '\n') input.skip();
    const char candidates[] = {',', ';', '\t'};
    int counts[] = {0, 0, 0};
    bool quoted = false;
    for (int c = input.peek(); c >= 0; input.skip(), c = input.peek()) {
        if (c == '"') {
            quoted = !quoted;  // a doubled quote turns it off and on again
        } else if (!quoted && (c == '\r' || c == '\n')) {
            break;
        } else if (!quoted) {
            for (int k = 0; k < 3; ++k) counts[k] += c == candidates[k] ? 1 : 0;
        }
    }
    int best = 0;
    for (int k = 1; k < 3; ++k) {
        if (counts[k] > counts[best]) best = k;
    }
    return candidates[best];
}

char find_delimiter(std::string_view text) {
    StringByteFile file(text);
    return find_delimiter(file);
}

// Each record is copied into the list. The result is false only for an unclosed quote; other
// problems still return true.
bool parse_csv(std::string_view text, char delimiter, std::vector<CsvRecord>& records,
               std::vector<CsvProblem>& problems) {
    records.clear();
    problems.clear();
    StringByteFile file(text);
    CsvReader reader(file, delimiter);
    CsvRecord record;
    while (reader.next(record, problems)) records.push_back(record);
    return !reader.unclosed();
}

// Only a comma is tested, whatever delimiter the file uses. A leading or trailing space or tab
// also forces quotes, and each quote inside is doubled, so 5" x becomes "5"" x".
std::string csv_field(std::string_view value) {
    const bool quote = value.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!value.empty() && (value.front() == ' ' || value.back() == ' ' ||
                                           value.front() == '\t' || value.back() == '\t'));
    if (!quote) return std::string(value);
    std::string out = "\"";
    for (char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace tavrin
