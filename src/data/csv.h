// Delimiter-separated values as RFC 4180 writes them: records end at a line
// end, fields are separated by one delimiter character (a comma, or the
// semicolon or tab that spreadsheets write in many locales), and a field in
// double quotes may hold delimiters, line ends and doubled quotes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// The delimiter of a text: the one of comma, semicolon and tab found most
// often outside quotes in its first line that is not empty (a comma on a
// tie, and when there is none of them).
char find_delimiter(std::string_view text);

// Splits a whole text into records. Line ends may be CR LF, LF or CR; an
// empty line is a record of one empty field, marked as such (in a file of
// one column it is a value, elsewhere usually a stray line); a UTF-8
// byte-order mark at the start is dropped. Text that breaks the quoting
// rules (text after a closing quote, a quote inside an unquoted field) is
// kept in its field and named in `problems`, one for each field, and the
// reading goes on. A quote that is never closed swallows the rest of the
// text: the records before it are kept, and the result is false.
bool parse_csv(std::string_view text, char delimiter, std::vector<CsvRecord>& records,
               std::vector<CsvProblem>& problems);

// A field as it is written: in double quotes (inner quotes doubled) when it
// holds a comma, a quote, a line end, or blanks at either end; else as is.
std::string csv_field(std::string_view value);

}  // namespace tavrin
