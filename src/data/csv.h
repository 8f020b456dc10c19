// Comma-separated values as RFC 4180 writes them: records end at a line
// end, fields are separated by commas, and a field in double quotes may
// hold commas, line ends and doubled quotes.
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

// Splits a whole text into records. Line ends may be CR LF, LF or CR; an
// empty line is a record of one empty field, marked as such (in a file of
// one column it is a value, elsewhere usually a stray line); a UTF-8
// byte-order mark at the start is dropped. False,
// with a one-line `error` that names the line, for a quote that is never
// closed, text after a closing quote, or a quote inside an unquoted field.
bool parse_csv(std::string_view text, std::vector<CsvRecord>& records, std::string& error);

// A field as it is written: in double quotes (inner quotes doubled) when it
// holds a comma, a quote, a line end, or blanks at either end; else as is.
std::string csv_field(std::string_view value);

}  // namespace tavrin
