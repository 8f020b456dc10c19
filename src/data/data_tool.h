// tavrin-data, the companion program that moves data between CSV files and
// system files, describes system files and lists their cases. The functions
// here take and give whole files as bytes in memory; run_data_tool runs
// the same code on host files, which it reads and writes a buffer at a
// time, so that memory does not grow with the size of a file.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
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

// The stem --rename makes of any header (without its final "$"): letters
// upper-cased, every other character outside A-Z, 0-9 and "_" (a UTF-8
// character counted as one) turned into "_", an "X" put in front when the
// first character is no letter, and the whole cut to 8 characters. Empty
// for an empty header.
std::string valid_stem(std::string_view header);

// The stem made unique among `taken` by a numbered tail: the stem itself
// when it is free, else the first free of STEM2, STEM3, ..., each cut so
// that stem and tail fit in 8 characters (SEPAL_LE, SEPAL_L2, SEPAL_10).
// `subscript` belongs to the name and takes part in the comparison.
std::string unique_stem(const std::string& stem, const std::string& subscript,
                        const std::vector<std::string>& taken);

// The 12-character name stored in a system file: the stem right-aligned in
// the first eight places, then the subscript, or "$" for a text variable.
std::string stored_name(const ColumnName& name, bool text);

// A stored name as a user writes it ("AGE", "X(12)", "CITY$"); a name not
// stored in the usual alignment comes back with its blanks trimmed.
std::string short_name(std::string_view stored);

// A cell or header as messages quote it: in double quotes, a control
// character shown as "?", and a long text cut to its first 40 bytes
// (not inside a UTF-8 character) with "..." after the closing quote.
std::string quoted_cell(std::string_view cell);

struct ImportOptions {
    bool rename = false;          // make valid, unique names of the headers
    bool keep_row_names = false;  // keep R's row names as the text variable ROWNAME
    char delimiter = 0;           // 0: found from the header line
    // The cells (blanks around them dropped) that mean a missing value
    // besides the empty cell, which always does.
    std::vector<std::string> missing_marks = {"NA"};
};

struct ImportSummary {
    int variables = 0;
    int text_variables = 0;
    int cases = 0;
    int cut_texts = 0;  // texts longer than 12 characters
    // With --rename, one line `"header" -> NAME` for each header that is
    // not its name as written.
    std::vector<std::string> renamed;
    // What the user should know of a file that was read: row names passed
    // over, columns with numbers in them that were read as text.
    std::vector<std::string> notes;
};

// The bytes of a system file (64-bit values, comment records) made from a
// CSV text with a header row. `source` names the CSV file in messages and
// in the comment. On success no lines; else every problem found, one per
// line (rows of one kind of problem listed up to ten, then how many more),
// and a last line that sums them up.
std::vector<std::string> import_csv(std::string_view csv, std::string_view source,
                                    const ImportOptions& options, std::string& system_file,
                                    ImportSummary& summary);

// The names that --rename made, from a system file's comment records: the
// name as a user writes it (short_name) and the CSV header it came from.
std::vector<std::pair<std::string, std::string>> renamed_headers(
    const std::vector<std::string>& comments);

// The cases of a system file as CSV text with a header row: missing values
// as empty fields, texts without their trailing blanks, numbers as the
// 64-bit values TAVRIN reads. With `rename_back` the header row holds the
// CSV headers that --rename kept instead of the names they became. Values
// that are no numbers (NaN, infinite) become empty fields, and `warnings`
// gets one line for each variable that had some. Returns "" on success,
// else a one-line reason; a file damaged anywhere gives no text.
std::string export_csv(std::string_view system_file, std::string_view source, std::string& csv,
                       std::vector<std::string>& warnings, bool rename_back = false);

// What `info` shows of a system file. Returns "" on success, else a
// one-line reason.
std::string describe_system_file(std::string_view system_file, std::string_view source,
                                 std::string& text);

// What `list` shows: the cases as a table under the names, missing values
// as ".", at most `most_cases` of them (all when negative). Returns "" on
// success, else a one-line reason; a file damaged anywhere gives no text.
std::string list_cases(std::string_view system_file, std::string_view source, long most_cases,
                       std::string& text);

// The program: `args` without the program's own name. Writes results and
// help to `out`, notes and failures to `err`; returns the exit status.
int run_data_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tavrin
