// tavrin-data, the companion program that moves data between CSV files and
// system files and describes system files. The conversions work on bytes in
// memory; run_data_tool adds the command line and the host files.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// A CSV column header read as a variable name: blanks around it dropped,
// letters upper-cased, a final "$" (the mark of a text variable) taken off.
struct ColumnName {
    std::string stem;       // 1 to 8 characters of A-Z, 0-9 and "_", a letter first
    std::string subscript;  // "", or "(d)" or "(dd)" without a leading zero
    bool dollar = false;    // the header ended in "$"
};

// False, with `why` saying which rule the header breaks, for a header that
// is no variable name.
bool parse_column_name(std::string_view header, ColumnName& name, std::string& why);

// The 12-character name stored in a system file: the stem right-aligned in
// the first eight places, then the subscript, or "$" for a text variable.
std::string stored_name(const ColumnName& name, bool text);

// A stored name as a user writes it ("AGE", "X(12)", "CITY$"); a name not
// stored in the usual alignment comes back with its blanks trimmed.
std::string short_name(std::string_view stored);

struct ImportSummary {
    int variables = 0;
    int text_variables = 0;
    int cases = 0;
    int cut_texts = 0;  // texts longer than 12 characters
};

// The bytes of a system file (64-bit values, comment records) made from a
// CSV text with a header row. `source` names the CSV file in messages and
// in the comment. Returns "" on success, else a one-line reason.
std::string import_csv(std::string_view csv, std::string_view source, std::string& system_file,
                       ImportSummary& summary);

// The cases of a system file as CSV text with a header row: missing values
// as empty fields, texts without their trailing blanks, numbers as the
// 64-bit values TAVRIN reads. Values that are no numbers (NaN, infinite)
// become empty fields, and `warnings` gets one line for each variable that
// had some. Returns "" on success, else a one-line reason; a file damaged
// anywhere gives no text.
std::string export_csv(std::string_view system_file, std::string_view source, std::string& csv,
                       std::vector<std::string>& warnings);

// What `info` shows of a system file. Returns "" on success, else a
// one-line reason.
std::string describe_system_file(std::string_view system_file, std::string_view source,
                                 std::string& text);

// The program: `args` without the program's own name. Writes results and
// help to `out`, one line of failure to `err`; returns the exit status.
int run_data_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tavrin
