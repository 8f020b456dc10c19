/*
 * Moves data between CSV text and system files, and runs the tavrin-data command line. import_csv
 * parses the CSV with parse_csv, settles each column's name and whether it holds text, and gathers
 * every problem in a Problems object. Only when there are none does it build the cases and write
 * them with SystemFileWriter into a string; names made by --rename are kept as comment records,
 * which renamed_headers reads back. export_csv, describe_system_file and list_cases read a system
 * file held in a string and return either an empty string with their text or the reason they
 * failed. run_data_tool splits the arguments, reads and replaces host files, and prints results,
 * notes and problems.
 */
#include "data/data_tool.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "data/csv.h"
#include "data/string_file.h"
#include "data/system_file.h"
#include "platform/host_files.h"
#include "platform/terminal_text.h"

namespace tavrin {

namespace {

// Only the capital letters count; callers upper-case a header before they test it.
bool is_letter(char c) {
    return c >= 'A' && c <= 'Z';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
// Only space and tab, so trimmed leaves CR, LF and other blanks in place.
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Returns a view into the caller's text, so it must not outlive that text.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// The first `most` bytes of a text, fewer when the cut would fall inside a
// UTF-8 character.
std::size_t utf8_cut(std::string_view text, std::size_t most) {
    // byte(most) is the first byte dropped, and it exists whenever the text is longer than most.
    // Stepping back over at most three continuation bytes finds the start of a character the cut
    // would split. The cut moves there only when that byte is a lead byte. Example: "ab" then é
    // (C3 A9) with most 3: byte 3 is A9, byte 2 is C3, so 2 bytes are kept. A continuation byte
    // with no lead byte before it leaves the cut at most.
    if (text.size() <= most) return text.size();
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    std::size_t k = most;
    for (int steps = 0; k > 0 && steps < 3 && (byte(k) & 0xC0) == 0x80; ++steps) --k;
    return k < most && (byte(k) & 0xC0) == 0xC0 ? k : most;
}

// Characters as a terminal shows them: UTF-8 continuation bytes take no place.
std::size_t display_width(std::string_view text) {
    std::size_t n = 0;
    // Example: "né" is three bytes but two characters wide.
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
    return n;
}

// A copy for messages and listings, passed through mask_controls before it is shown.
std::string printable(std::string_view text) {
    std::string out(text);
    mask_controls(out);
    return out;
}

// Longest a number is shown in a message before it is cut.
constexpr std::size_t shown_bytes = 40;

// At most 12 bytes, without splitting a UTF-8 character at the cut.
std::string cut_text(std::string_view text) {
    // Every text cell goes through here; import_csv counts a cell as cut when the result is
    // shorter than the cell.
    return std::string(text.substr(0, utf8_cut(text, name_width)));
}

// The value TAVRIN computes on (a 32-bit value widened to 64 bits) in the
// fewest digits that read back to it, so that importing the export gives
// the same numbers.
std::string format_value(double v) {
    // std::to_chars with no format writes the shortest text that reads back to the same double,
    // fixed or scientific, whichever is shorter, and 64 bytes hold any double. Example: a 32-bit
    // 0.1 widened to 64 bits is written 0.10000000149011612, not 0.1.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string without_trailing_blanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

std::string header_failure(HeaderStatus status, std::string_view source) {
    // Any status other than too_many_variables gets the general message; callers pass a status
    // only when it is not ok.
    if (status == HeaderStatus::too_many_variables)
        return std::string(source) + " declares more than 256 variables";
    return std::string(source) + " is not a system file, or its header is damaged";
}

}  // namespace

// Trims, upper-cases ASCII letters and drops one trailing "$" (setting dollar), then splits off a
// subscript from the first "(" to the end and checks what is left as the stem. Example: " x(12)$"
// gives a dollar name with stem X and subscript "(12)". name is reset first and may be left partly
// filled on failure; why is written only on failure.
bool parse_column_name(std::string_view header, ColumnName& name, std::string& why) {
    std::string s(trimmed(header));
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    name = ColumnName{};
    if (!s.empty() && s.back() == '$') {
        name.dollar = true;
        s.pop_back();
    }
    if (s.empty()) {
        why = "a name is needed";
        return false;
    }
    // Tested before the subscript is split off, so "(1)" is refused here for not starting with a
    // letter.
    if (!is_letter(s[0])) {
        why = "a name starts with a letter";
        return false;
    }
    // Everything from the first "(" on must be the subscript. "X(1)Y" matches neither form, and
    // "X(01)" fails the two-digit form for its leading zero.
    std::size_t open = s.find('(');
    if (open != std::string::npos) {
        const std::string_view sub = std::string_view(s).substr(open);
        const bool one = sub.size() == 3 && is_digit(sub[1]) && sub[2] == ')';
        const bool two =
            sub.size() == 4 && sub[1] >= '1' && sub[1] <= '9' && is_digit(sub[2]) && sub[3] == ')';
        if (!one && !two) {
            why =
                "a subscript is one or two digits in parentheses, as in X(1) or X(12), "
                "without a leading zero";
            return false;
        }
        name.subscript = std::string(sub);
        s.resize(open);
    }
    for (char c : s) {
        if (!is_letter(c) && !is_digit(c) && c != '_') {
            why = "a name holds only the letters A-Z, the digits 0-9 and \"_\"";
            return false;
        }
    }
    // The limit counts the stem only, so "ABCDEFGH(12)" is accepted with a stem of 8.
    if (s.size() > 8) {
        why = "a name has at most 8 characters (before a subscript)";
        return false;
    }
    name.stem = s;
    return true;
}

// After upper-casing, each character that is not A-Z, 0-9 or "_" becomes one "_", with one "_" per
// UTF-8 character. Then an X goes before a first character that is no letter, and the result is
// cut to 8. Example: "Sepal.Length" becomes SEPAL_LENGTH, then SEPAL_LE; "2nd" becomes X2ND; a
// header of only blanks gives an empty stem.
std::string valid_stem(std::string_view header) {
    std::string_view h = trimmed(header);
    if (!h.empty() && h.back() == '$') h.remove_suffix(1);
    std::string stem;
    for (std::size_t i = 0; i < h.size(); ++i) {
        char c = h[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (is_letter(c) || is_digit(c) || c == '_') {
            stem += c;
            continue;
        }
        stem += '_';
        // The rest of a UTF-8 character belongs to the same "_".
        while (i + 1 < h.size() && (static_cast<unsigned char>(h[i + 1]) & 0xC0) == 0x80) ++i;
    }
    // The X is added before the cut, so "1234567890" becomes X1234567; a leading "_" also gets
    // one.
    if (!stem.empty() && !is_letter(stem[0])) stem.insert(stem.begin(), 'X');
    if (stem.size() > 8) stem.resize(8);
    return stem;
}

// Tries the stem, then the stem cut short enough to end in 2, 3 and so on within 8 characters.
// Each try is checked against taken with the subscript appended. Example: with SEPAL_LE taken the
// result is SEPAL_L2; from tail 10 on, the stem is cut to 6 characters.
std::string unique_stem(const std::string& stem, const std::string& subscript,
                        const std::vector<std::string>& taken) {
    auto free = [&](const std::string& s) {
        return std::find(taken.begin(), taken.end(), s + subscript) == taken.end();
    };
    if (free(stem)) return stem;
    // More than `taken` tails are never needed: each taken name blocks one.
    for (std::size_t k = 2;; ++k) {
        const std::string tail = std::to_string(k);
        const std::string candidate = stem.substr(0, 8 - tail.size()) + tail;
        if (free(candidate)) return candidate;
    }
}

std::string stored_name(const ColumnName& name, bool text) {
    // The stem is right-aligned in 8 characters by leading blanks. Then comes "$" for a text
    // variable or the subscript for a numeric one, then blanks up to name_width. Example: numeric
    // X(12) is seven blanks, X and (12), which makes 12 characters. The dollar flag plays no part;
    // text decides.
    std::string field(8 - name.stem.size(), ' ');
    field += name.stem;
    field += text ? "$" : name.subscript;
    field.resize(name_width, ' ');
    return field;
}

std::string short_name(std::string_view stored) {
    // Drops the blanks around a stored name: "     AGE" padded with blanks gives AGE, and a text
    // name keeps its "$".
    return std::string(trimmed(stored));
}

std::string quoted_cell(std::string_view cell) {
    // Cuts the cell to 40 bytes at a character boundary and masks its control characters. When
    // anything was cut, "..." follows the closing quote. Inner quotes are not doubled.
    const std::size_t keep = utf8_cut(cell, shown_bytes);
    return "\"" + printable(cell.substr(0, keep)) + "\"" + (keep < cell.size() ? "..." : "");
}

namespace {

// A number as messages show it: cut like a quoted cell, but without quotes.
std::string shown_number(std::string_view number) {
    // Uses the same 40-byte cut for numbers out of range, which may be long strings of digits.
    const std::size_t keep = utf8_cut(number, shown_bytes);
    return printable(number.substr(0, keep)) + (keep < number.size() ? "..." : "");
}

enum class CellKind { missing, number, text };

// A CSV cell as a number: an optional sign, digits with an optional decimal
// point (or, with `decimal_comma`, a decimal comma), and an optional
// exponent, with blanks around it. Nothing else (no hexadecimal,
// infinities or NaN) counts as a number.
bool looks_numeric(std::string_view s, bool decimal_comma) {
    // Expects a trimmed cell, as kind trims first. digits counts the digits on both sides of the
    // mark, so ".5" and "5." are numbers but "." alone is not. Only one mark is allowed, and an
    // exponent needs a digit, so "1e" and "1e+" are text. With a decimal comma, "1,5" is a number
    // and "1,5,0" is not.
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    if (i < s.size() && (s[i] == '.' || (decimal_comma && s[i] == ','))) {
        ++i;
        while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (i < s.size() && is_digit(s[i])) ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == s.size();
}

// How a column reads its cells: which marks are missing values, and
// whether a comma may stand for the decimal point.
struct CellRules {
    // Copied from the options by import_csv and compared with trimmed cells.
    std::vector<std::string> missing_marks;
    bool decimal_comma = false;

    // Missing is decided before number, so a mark that is itself a number, such as -99, counts as
    // missing. Marks must equal the trimmed cell exactly, case included.
    CellKind kind(std::string_view cell) const {
        const std::string_view s = trimmed(cell);
        if (s.empty() ||
            std::find(missing_marks.begin(), missing_marks.end(), s) != missing_marks.end()) {
            return CellKind::missing;
        }
        return looks_numeric(s, decimal_comma) ? CellKind::number : CellKind::text;
    }

    // The value of a number cell; false when it is beyond the range of
    // 64-bit reals: too large a number would become infinite, too small a
    // one zero, and both are refused rather than stored as another value.
    bool value(std::string_view cell, double& v) const {
        // Called only for cells that kind found numeric, so any comma left is the decimal comma
        // and becomes a point for strtod.
        std::string number(trimmed(cell));
        std::replace(number.begin(), number.end(), ',', '.');
        // strtod sets errno only on a range error, so it is cleared first. Example: "1e400" gives
        // infinity and "1e-400" gives zero, both with ERANGE, and both are refused. A result that
        // underflows to a nonzero value is kept.
        errno = 0;
        v = std::strtod(number.c_str(), nullptr);
        return !(errno == ERANGE && (std::isinf(v) || v == 0.0));
    }
};

// A column of the CSV file as a variable.
struct Column {
    // The index in the CSV row. It stays right after a row-name column is dropped from the list,
    // and messages show it plus one.
    std::size_t field = 0;  // its place in a row
    std::string header;     // as written in the header row
    ColumnName name;
    // Set by find_text_columns; together with has_numbers and forced_text it decides whether
    // import notes that a column with numbers was read as text.
    bool text = false;
    bool forced_text = false;               // "$" or row names: text whatever it holds
    // Points into import_csv's records, so no record may be erased after find_text_columns runs.
    // It stays null when no cell made the column text.
    const CsvRecord* first_text = nullptr;  // the first row with a text cell
    bool has_numbers = false;
    // Empty until a name is settled. It is set beforehand only for ROWNAME, and both naming passes
    // then keep that name.
    std::string stored;  // the 12-character name
};

// Problems found in a CSV file, gathered so that one run names them all:
// those of columns each, those of rows up to ten of a kind and then a
// count of the rest.
class Problems {
public:
    // source names the file in every line the problems give.
    explicit Problems(std::string source) : source_(std::move(source)) {}

    // A problem of the file or of a column, always listed.
    void add(std::string line) { listed_.push_back(std::move(line)); }
    void add_name(std::string line) {
        add(std::move(line));
        // Records that a name was at fault, so the summary can point to --rename.
        names_ = true;
    }
    // A problem of the row on `line`, of kind `kind` (see more_).
    void add_row(int kind, int line, std::string text) {
        // Every row problem is counted in rows_, but only the first ten of each kind keep their
        // text.
        if (rows_[kind]++ < rows_listed) row_lines_.push_back({line, std::move(text)});
    }
    // Counts every problem, including row problems beyond the ten listed.
    int count() const {
        int n = static_cast<int>(listed_.size());
        for (int r : rows_) n += r;
        return n;
    }
    // Gives first the file and column problems in the order added. Then come the kept row problems
    // sorted by line, stably, so problems on one line keep their order. Then, for each kind, the
    // count beyond ten, then a summary that counts everything. Example: 13 ragged rows give 10
    // lines and "and 3 more rows with the wrong number of fields". The hint about --rename is left
    // out when the run already used it.
    std::vector<std::string> lines(bool renaming) const {
        std::vector<std::string> out = listed_;
        std::vector<std::pair<int, std::string>> rows = row_lines_;
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& p : rows) out.push_back(p.second);
        for (int k = 0; k < kinds; ++k) {
            if (rows_[k] > rows_listed) {
                out.push_back(source_ + ": and " + std::to_string(rows_[k] - rows_listed) +
                              " more " + more_[k]);
            }
        }
        const int n = count();
        std::string summary = source_ + ": " + std::to_string(n) +
                              (n == 1 ? " problem" : " problems") + ", nothing written";
        if (names_ && !renaming) summary += "; --rename makes valid, unique names of the headers";
        out.push_back(summary);
        return out;
    }

    // These index rows_ and more_, whose order must match.
    static constexpr int quoting = 0, ragged = 1, range = 2, kinds = 3;

private:
    static constexpr int rows_listed = 10;
    const char* const more_[kinds] = {"fields that break the quoting rules",
                                      "rows with the wrong number of fields",
                                      "numbers beyond the range of 64-bit reals"};
    std::string source_;
    std::vector<std::string> listed_;
    std::vector<std::pair<int, std::string>> row_lines_;
    int rows_[kinds] = {0, 0, 0};
    bool names_ = false;
};

std::string column_label(std::string_view in, const Column& c) {
    // The column number is the CSV field plus one, so it still matches the file after row names
    // were dropped.
    return std::string(in) + ", column " + std::to_string(c.field + 1) + " (" +
           quoted_cell(c.header) + ")";
}

// Decides which columns hold text: those forced to, and those with a cell
// that is neither missing nor a number.
void find_text_columns(const std::vector<CsvRecord>& records, const CellRules& rules,
                       std::vector<Column>& columns) {
    // column.text starts from forced_text, so the "$" and row-name flags must be set before this
    // runs. The header row is skipped. A row too short for the column is passed over, while a
    // ragged row long enough still counts. first_text keeps the earliest row with a text cell,
    // even for a forced column.
    for (Column& column : columns) {
        column.text = column.forced_text;
        for (std::size_t i = 1; i < records.size(); ++i) {
            const std::vector<std::string>& fields = records[i].fields;
            if (column.field >= fields.size()) continue;
            const CellKind kind = rules.kind(fields[column.field]);
            column.has_numbers = column.has_numbers || kind == CellKind::number;
            if (kind == CellKind::text && column.first_text == nullptr) {
                column.first_text = &records[i];
                column.text = true;
            }
        }
    }
}

// The names of the columns as the header row gives them; a header that is
// no name, a text variable with a subscript, and a name given twice are
// problems.
void names_as_written(std::string_view in, std::vector<Column>& columns, Problems& problems) {
    // A column whose stored name is already set (ROWNAME) is not parsed, but is still checked for
    // a duplicate. A header that fails leaves stored empty, so it never matches a later column.
    for (std::size_t j = 0; j < columns.size(); ++j) {
        Column& column = columns[j];
        std::string why;
        if (column.stored.empty() && !parse_column_name(column.header, column.name, why)) {
            problems.add_name(column_label(in, column) + ": " + why);
            continue;
        }
        // This check has to follow find_text_columns, since a column can become text from its
        // cells.
        if (column.text && !column.name.subscript.empty()) {
            // Names the cell that made the column text. A forced column, or one with no text cell,
            // is only called a text column.
            const std::string what =
                column.forced_text || column.first_text == nullptr
                    ? std::string("is a text column")
                    : "holds text (" + quoted_cell(column.first_text->fields[column.field]) +
                          " on line " + std::to_string(column.first_text->line) + ")";
            problems.add_name(column_label(in, column) + " " + what +
                              ", and a text variable's name has no subscript");
            continue;
        }
        column.stored = stored_name(column.name, column.text);
        // Compares stored names, so "age" and " AGE" clash, while a text X$ and a numeric X do
        // not, the "$" being part of the stored name. Only the first earlier match is named.
        for (std::size_t k = 0; k < j; ++k) {
            if (columns[k].stored == column.stored) {
                problems.add_name(std::string(in) + ": columns " +
                                  std::to_string(columns[k].field + 1) + " and " +
                                  std::to_string(column.field + 1) + " have the same name, " +
                                  short_name(column.stored));
                break;
            }
        }
    }
}

// The names --rename gives: a header that is a name keeps it, any other
// gets valid_stem's, and a name that an earlier column has already taken
// gets a numbered tail. The mapping lines go to `summary`.
void names_made_valid(std::vector<Column>& columns, ImportSummary& summary) {
    // The first pass gives each column its first choice. A header keeps its parsed name unless
    // parsing failed or it is a text name with a subscript; then it gets valid_stem with no
    // subscript, so a text x(1) becomes X_1_. A column named beforehand (ROWNAME) keeps its name.
    std::vector<std::string> wanted;  // stem and subscript of each column's first choice
    for (Column& column : columns) {
        std::string why;
        if (column.stored.empty()) {
            const bool keeps = parse_column_name(column.header, column.name, why) &&
                               !(column.text && !column.name.subscript.empty());
            if (!keeps) {
                column.name = ColumnName{};
                column.name.stem = valid_stem(column.header);
                // An empty header is named after its place in the row.
                if (column.name.stem.empty())
                    column.name.stem = "V" + std::to_string(column.field + 1);
            }
        }
        wanted.push_back(column.name.stem + column.name.subscript);
    }
    // taken starts with every column's first choice, so a numbered tail never takes a name a later
    // column wants. Example: headers a, A and A2: the second A would get A2, which the third
    // wants, so it gets A3. given holds the names handed out so far, and the first column with a
    // name keeps it. Keys compare stem and subscript, so a text X and a numeric X clash here.
    std::vector<std::string> taken = wanted;
    std::vector<std::string> given;
    for (Column& column : columns) {
        const std::string key = column.name.stem + column.name.subscript;
        if (std::find(given.begin(), given.end(), key) != given.end()) {
            column.name.stem = unique_stem(column.name.stem, column.name.subscript, taken);
            taken.push_back(column.name.stem + column.name.subscript);
        }
        given.push_back(column.name.stem + column.name.subscript);
        column.stored = stored_name(column.name, column.text);
        const std::string shown = short_name(column.stored);
        // Any difference is listed, case included: header age gives "age" -> AGE.
        if (column.header != shown)
            summary.renamed.push_back(quoted_cell(column.header) + " -> " + shown);
    }
}

// The comment records that keep the names --rename made: a first record
// that says what follows, then for each renamed header `NAME <- "header"`
// (the header in CSV quotes, inner quotes doubled). A line longer than a
// record goes on in records that start with "+", each full record holding
// exactly 72 bytes so that no blank padding falls inside a header.
const std::string renamed_intro =
    "Names made by tavrin-data import --rename (NAME <- \"CSV header\"):";
constexpr std::size_t comment_width = 72;

// Example of the split: a 150-byte line gives bytes 0 to 71 as one record, then "+" with bytes 72
// to 142, then "+" with bytes 143 to 149.
void add_renamed_comments(const std::vector<Column>& columns, std::vector<std::string>& comments) {
    std::vector<std::string> records;
    for (const Column& column : columns) {
        const std::string shown = short_name(column.stored);
        if (column.header == shown) continue;
        std::string line = shown + " <- \"";
        // Quotes are doubled as in CSV, so renamed_headers can tell where the header ends.
        for (char c : column.header) line += c == '"' ? std::string("\"\"") : std::string(1, c);
        line += '"';
        records.push_back(line.substr(0, comment_width));
        for (std::size_t at = comment_width; at < line.size(); at += comment_width - 1) {
            records.push_back("+" + line.substr(at, comment_width - 1));
        }
    }
    if (records.empty()) return;
    comments.push_back(renamed_intro);
    comments.insert(comments.end(), records.begin(), records.end());
}

}  // namespace

// Finds the first comment that starts with the intro; rfind at position 0 is a prefix test. It
// then reads mappings from the records after it. It stops at one that is empty, starts with "$",
// lacks " <- \"", or whose header never closes. With no intro, r runs past the end and the loop
// never starts. Each name is the trimmed text before the arrow.
std::vector<std::pair<std::string, std::string>> renamed_headers(
    const std::vector<std::string>& comments) {
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t r = 0;
    while (r < comments.size() && comments[r].rfind(renamed_intro, 0) != 0) ++r;
    for (++r; r < comments.size();) {
        const std::string& record = comments[r++];
        const std::size_t arrow = record.find(" <- \"");
        if (record.empty() || record[0] == '$' || arrow == std::string::npos) break;
        // 5 is the length of " <- \"", so text starts at the header's first character.
        std::string text = record.substr(arrow + 5);
        std::string header;
        bool closed = false;
        for (std::size_t i = 0; !closed;) {
            // The text runs on in the next record when this one ends inside
            // the header, or on a quote that may be the first of a pair.
            const bool at_end = i == text.size() || (text[i] == '"' && i + 1 == text.size());
            if (at_end && r < comments.size() && !comments[r].empty() && comments[r][0] == '+') {
                text += comments[r++].substr(1);
                continue;
            }
            if (i == text.size()) break;  // never closed: not one of ours
            if (text[i] == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    header += '"';
                    i += 2;
                } else {
                    closed = true;
                }
            } else {
                header += text[i++];
            }
        }
        if (!closed) break;
        out.push_back({std::string(trimmed(record.substr(0, arrow))), header});
    }
    return out;
}

std::vector<std::string> import_csv(std::string_view csv, std::string_view source,
                                    const ImportOptions& options, std::string& system_file,
                                    ImportSummary& summary) {
    const std::string in(source);
    // summary starts empty on each call; on problems it is cleared again before returning.
    summary = ImportSummary{};
    Problems problems(in);
    // A delimiter of 0 in the options means none was given.
    const char delimiter = options.delimiter != 0 ? options.delimiter : find_delimiter(csv);
    std::vector<CsvRecord> records;
    std::vector<CsvProblem> quoting;
    const bool whole = parse_csv(csv, delimiter, records, quoting);
    for (const CsvProblem& p : quoting) {
        const std::string line = in + ", line " + std::to_string(p.line) + ": " + p.what;
        // When parse_csv stops at an open quote, its last problem says so. That one is always
        // listed, since it explains why the rest of the file has no records; the others count as
        // row problems.
        if (&p == &quoting.back() && !whole) {
            problems.add(line);  // the rest of the file is lost in it
        } else {
            problems.add_row(Problems::quoting, p.line, line);
        }
    }
    // Empty lines before the header row are no part of the table.
    const auto header_row = std::find_if(records.begin(), records.end(),
                                         [](const CsvRecord& r) { return !r.empty_line; });
    records.erase(records.begin(), header_row);
    // With no records left, the problems already found (such as an open quote in the header)
    // explain it; only a file with none is called empty.
    if (records.empty()) {
        if (problems.count() == 0) problems.add(in + " is empty: a header row of names is needed");
        return problems.lines(options.rename);
    }
    // The header is the first record that is not an empty line. Its field count is the width every
    // row must have.
    const std::vector<std::string>& header = records[0].fields;
    const std::size_t width = header.size();
    // In a file of one column an empty line is a row whose one field is
    // empty (a missing value); in a wider file it cannot be a row and is
    // passed over.
    if (width > 1) {
        std::erase_if(records, [](const CsvRecord& r) { return r.empty_line; });
    }
    std::vector<Column> columns;
    for (std::size_t j = 0; j < width; ++j) {
        Column column;
        column.field = j;
        column.header = header[j];
        columns.push_back(std::move(column));
    }
    // R writes its row names as a first column with an empty header.
    if (width > 1 && trimmed(header[0]).empty()) {
        if (options.keep_row_names) {
            columns[0].name.stem = "ROWNAME";
            columns[0].forced_text = true;
            // Setting stored here makes both naming passes keep ROWNAME and not parse the empty
            // header.
            columns[0].stored = stored_name(columns[0].name, true);
        } else {
            // The column leaves the list, but the others keep their field, so their cells are
            // still read from the right place.
            columns.erase(columns.begin());
            summary.notes.push_back(
                "column 1 has no name: row names, as R writes them, passed over "
                "(--keep-row-names keeps them as the text variable ROWNAME)");
        }
    }
    // Counted after row names are dropped, so those do not use up a variable.
    if (columns.size() > static_cast<std::size_t>(max_variables)) {
        problems.add(in + " has " + std::to_string(columns.size()) +
                     " columns; a system file holds at most 256 variables");
    }
    // Only when parsing ran whole; after an open quote, the missing rows are already explained.
    if (records.size() == 1 && whole) problems.add(in + " has a header row but no rows of data");
    // Every ragged row is counted and the first ten listed; the header row always has the width.
    for (const CsvRecord& r : records) {
        if (r.fields.size() != width) {
            problems.add_row(Problems::ragged, r.line,
                             in + ", line " + std::to_string(r.line) + ": " +
                                 std::to_string(r.fields.size()) +
                                 (r.fields.size() == 1 ? " field" : " fields") +
                                 " where the header has " + std::to_string(width));
        }
    }

    CellRules rules;
    rules.missing_marks = options.missing_marks;
    // Where the semicolon separates fields, the comma is the decimal mark.
    rules.decimal_comma = delimiter == ';';
    // A header ending in "$" forces text. It must be set here, before find_text_columns starts
    // each column from this flag.
    for (Column& column : columns) {
        std::string_view h = trimmed(column.header);
        column.forced_text = column.forced_text || (!h.empty() && h.back() == '$');
    }
    // Naming needs the text flags: a text column's stored name ends in "$", and its name may have
    // no subscript.
    find_text_columns(records, rules, columns);
    if (options.rename) {
        names_made_valid(columns, summary);
    } else {
        names_as_written(in, columns, problems);
    }

    std::vector<CaseValues> cases;
    int cut_texts = 0;
    // Row 0 is the header. Rows of the wrong width are left out, so every row here has a cell for
    // every column.
    for (std::size_t i = 1; i < records.size(); ++i) {
        const std::vector<std::string>& fields = records[i].fields;
        if (fields.size() != width) continue;  // a problem already
        CaseValues c;
        c.values.assign(columns.size(), 0.0);
        c.texts.assign(columns.size(), std::string());
        for (std::size_t j = 0; j < columns.size(); ++j) {
            const std::string& cell = fields[columns[j].field];
            // In a full row a numeric column holds only missing or numeric cells, since any text
            // cell would have made it text; so value sees only numbers.
            if (columns[j].text) {
                c.texts[j] = cut_text(cell);
                if (c.texts[j].size() < cell.size()) ++cut_texts;
            } else if (rules.kind(cell) == CellKind::missing) {
                c.values[j] = missing_value;
            } else if (!rules.value(cell, c.values[j])) {
                // The case is still built, but with any problem nothing is written.
                problems.add_row(Problems::range, records[i].line,
                                 in + ", line " + std::to_string(records[i].line) + ", column " +
                                     std::to_string(columns[j].field + 1) + ": " +
                                     shown_number(trimmed(cell)) +
                                     " is beyond the range of 64-bit reals");
            }
        }
        cases.push_back(std::move(c));
    }
    // Stops only here, after every row has been checked, so one run names all the problems. The
    // renamed lines and notes are dropped since nothing was made.
    if (problems.count() > 0) {
        summary.renamed.clear();
        summary.notes.clear();
        return problems.lines(options.rename);
    }

    std::vector<std::string> names;
    for (const Column& column : columns) names.push_back(column.stored);
    SystemFileOptions file_options;
    file_options.value_bytes = 8;
    // With no "/" rfind gives npos, and npos + 1 is 0, so the whole source is used.
    file_options.comments.push_back("Made by tavrin-data from " +
                                    std::string(source.substr(source.rfind('/') + 1)));
    if (options.rename) add_renamed_comments(columns, file_options.comments);
    system_file.clear();
    // The writer fills system_file through the StringByteFile; close tells whether the bytes were
    // made whole.
    SystemFileWriter writer(std::make_unique<StringByteFile>(&system_file), names, file_options);
    for (const CaseValues& c : cases) writer.write_case(c);
    if (!writer.close()) {
        problems.add(in + ": the system file could not be made");
        return problems.lines(options.rename);
    }
    for (const Column& column : columns) {
        // Notes only columns that a cell made text and that also hold numbers. For these
        // first_text is never null, since text without forced_text comes only from a text cell.
        if (!column.text || column.forced_text || !column.has_numbers) continue;
        summary.notes.push_back("column " + std::to_string(column.field + 1) + " (" +
                                column.name.stem + column.name.subscript + ") is text: line " +
                                std::to_string(column.first_text->line) + " has " +
                                quoted_cell(column.first_text->fields[column.field]));
    }
    summary.variables = static_cast<int>(columns.size());
    for (const Column& column : columns) summary.text_variables += column.text ? 1 : 0;
    summary.cases = static_cast<int>(cases.size());
    summary.cut_texts = cut_texts;
    // An empty list means success; summary and system_file hold the result.
    return {};
}

namespace {

// Reads a whole system file: the header and every case. Returns "" or the
// reason it cannot be read whole.
std::string read_whole(std::string_view system_file, std::string_view source,
                       SystemFileHeader& header, std::vector<CaseValues>& cases) {
    // Reads from the bytes in memory. Kinds other than 1 are refused before any case is read.
    // read_case returning false means either the end or damage, which data_damaged tells apart;
    // the message counts the cases read before it.
    SystemFileReader reader(std::make_unique<StringByteFile>(system_file));
    const HeaderStatus status = reader.read_header(header);
    if (status != HeaderStatus::ok) return header_failure(status, source);
    if (header.kind != 1) {
        return std::string(source) + " holds no rectangular data (file kind " +
               std::to_string(header.kind) + ")";
    }
    CaseValues c;
    while (reader.read_case(header, c)) cases.push_back(c);
    if (reader.data_damaged()) {
        return std::string(source) + " is damaged after case " + std::to_string(cases.size());
    }
    return {};
}

}  // namespace

std::string export_csv(std::string_view system_file, std::string_view source, std::string& csv,
                       std::vector<std::string>& warnings, bool rename_back) {
    SystemFileHeader header;
    std::vector<CaseValues> cases;
    // Everything is read first, so a damaged file leaves csv and warnings untouched and gives only
    // the error.
    std::string error = read_whole(system_file, source, header, cases);
    if (!error.empty()) return error;
    warnings.clear();
    const auto renamed = renamed_headers(header.comments);
    // Asking to rename back with no intro comment in the file is only a warning.
    if (rename_back && renamed.empty()) {
        warnings.push_back(
            std::string(source) +
            " keeps no names from import --rename; the names are written as they are");
    }
    std::string out;
    for (std::size_t j = 0; j < header.names.size(); ++j) {
        std::string name = short_name(header.names[j]);
        // The first mapping found for a name wins.
        if (rename_back) {
            const auto found = std::find_if(renamed.begin(), renamed.end(),
                                            [&](const auto& r) { return r.first == name; });
            if (found != renamed.end()) name = found->second;
        }
        out += (j ? "," : "") + csv_field(name);
    }
    // An empty line is no row to a CSV reader: a single empty field is
    // written as "".
    if (out.empty()) out += "\"\"";
    out += '\n';
    std::vector<int> not_numbers(header.names.size(), 0);
    // Each case becomes one row, with values in the order of header.names.
    for (const CaseValues& c : cases) {
        const std::size_t row = out.size();
        for (std::size_t j = 0; j < header.names.size(); ++j) {
            if (j) out += ',';
            // is_text_name decides from the stored name whether the text or the value of a
            // variable is written.
            if (is_text_name(header.names[j])) {
                out += csv_field(without_trailing_blanks(c.texts[j]));
            } else if (!std::isfinite(c.values[j])) {
                ++not_numbers[j];  // no number to write: a missing value
                out += "NA";
            } else if (c.values[j] == missing_value) {
                out += "NA";  // as R writes and reads a missing value
            } else {
                out += format_value(c.values[j]);
            }
        }
        // A row left empty (no variables, or one text variable holding only blanks) gets "" so it
        // is not an empty line.
        if (out.size() == row) out += "\"\"";
        out += '\n';
    }
    // One warning per variable with its count, after all rows are written.
    for (std::size_t j = 0; j < header.names.size(); ++j) {
        if (not_numbers[j] == 0) continue;
        const int n = not_numbers[j];
        warnings.push_back("variable " + short_name(header.names[j]) + " has " + std::to_string(n) +
                           (n == 1 ? " value" : " values") + " that " + (n == 1 ? "is" : "are") +
                           " not a number (NaN or infinite), written as missing");
    }
    csv = std::move(out);
    return {};
}

std::string describe_system_file(std::string_view system_file, std::string_view source,
                                 std::string& text) {
    // Unlike export and list, this describes any file kind and a damaged case record. It counts
    // cases until read_case stops instead of failing.
    SystemFileReader reader(std::make_unique<StringByteFile>(system_file));
    SystemFileHeader h;
    const HeaderStatus status = reader.read_header(h);
    if (status != HeaderStatus::ok) return header_failure(status, source);
    CaseValues c;
    int cases = 0;
    while (reader.read_case(h, c)) ++cases;

    auto plural = [](int n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string out = "File:       " + std::string(source) + "\n";
    out += "Variables:  " + std::to_string(h.variables) + " (" + std::to_string(h.numeric_count) +
           " numeric, " + std::to_string(h.text_count) + " text)\n";
    out += "File kind:  " + std::to_string(h.kind) +
           (h.kind == 1 ? " (rectangular data)\n"
                        : " (not rectangular data: TAVRIN does not use the file)\n");
    out += "Values:     " + std::string(h.value_bytes() == 8 ? "64-bit" : "32-bit") +
           " reals (value type " + std::to_string(h.value_type) + ")\n";
    out += "Comments:   " +
           (h.comment_records == 0 ? std::string("none")
                                   : plural(h.comment_records, "record", "records")) +
           "\n";
    out += "Cases:      " + std::to_string(cases) +
           (reader.data_damaged() ? ", then a damaged case record\n" : "\n");
    // The names as a user writes them, several to a line.
    std::string line = "Names:     ";
    // Each name adds a blank and the name. A new line starts when that would pass 79 bytes, but
    // never before the first name (11 is the label's length), and later lines are indented by 11
    // blanks.
    for (const std::string& name : h.names) {
        std::string shown = short_name(name);
        ColumnName parsed;
        std::string why;
        // A name is shown short only if parsing it and storing it again gives the same characters.
        // Example: AGE stored left-aligned parses, but stored_name right-aligns it, so it is shown
        // whole in quotes.
        if (!parse_column_name(shown, parsed, why) ||
            stored_name(parsed, is_text_name(name)) != name) {
            shown = quoted_cell(name);  // stored in some other way: all 12 characters
        }
        if (line.size() + 1 + shown.size() > 79 && line.size() > 11) {
            out += line + "\n";
            line = "           ";
        }
        line += " " + shown;
    }
    out += line + "\n";
    // Where the names that --rename made came from.
    const char* label = "Renamed:    ";
    // Only the first mapping gets the label; the rest are indented to match.
    for (const auto& [name, from] : renamed_headers(h.comments)) {
        out += label + quoted_cell(from) + " -> " + printable(name) + "\n";
        label = "            ";
    }
    text = std::move(out);
    return {};
}

std::string list_cases(std::string_view system_file, std::string_view source, long most_cases,
                       std::string& text) {
    SystemFileHeader header;
    std::vector<CaseValues> cases;
    std::string error = read_whole(system_file, source, header, cases);
    if (!error.empty()) return error;
    // A negative most_cases means all cases; run_data_tool passes -1 without --cases.
    const std::size_t shown = most_cases < 0
                                  ? cases.size()
                                  : std::min(cases.size(), static_cast<std::size_t>(most_cases));
    const std::size_t n = header.names.size();
    // Every cell as it is shown, then the widths of the columns.
    std::vector<std::vector<std::string>> cells(shown, std::vector<std::string>(n));
    std::vector<std::size_t> widths(n);
    for (std::size_t j = 0; j < n; ++j) {
        // Widths start from the names as printed, so no column is narrower than its heading.
        widths[j] = display_width(printable(short_name(header.names[j])));
    }
    for (std::size_t i = 0; i < shown; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            std::string& cell = cells[i][j];
            const double v = cases[i].values[j];
            if (is_text_name(header.names[j])) {
                cell = printable(without_trailing_blanks(cases[i].texts[j]));
            } else if (v == missing_value || !std::isfinite(v)) {
                cell = ".";
            } else {
                cell = format_value(v);
            }
            widths[j] = std::max(widths[j], display_width(cell));
        }
    }
    // The max with 1 keeps a case-number column one wide when no case is shown; 12 cases give a
    // width of 2.
    const std::size_t number_width = std::to_string(std::max<std::size_t>(shown, 1)).size();
    // Numbers to the right of their column, texts to the left.
    auto add = [](std::string& line, const std::string& cell, std::size_t width, bool left) {
        // Every cell is at most widths[j] wide, since widths took each cell's display width, so
        // the pad never goes below zero.
        const std::string pad(width - display_width(cell), ' ');
        line += "  " + (left ? cell + pad : pad + cell);
    };
    std::string out;
    // The heading line starts with blanks where the case numbers go.
    std::string line(number_width, ' ');
    for (std::size_t j = 0; j < n; ++j) {
        add(line, printable(short_name(header.names[j])), widths[j], is_text_name(header.names[j]));
    }
    // A left-aligned last column leaves trailing blanks, which are dropped here.
    out += without_trailing_blanks(line) + "\n";
    for (std::size_t i = 0; i < shown; ++i) {
        const std::string number = std::to_string(i + 1);
        // Case numbers are right-aligned in number_width.
        line = std::string(number_width - number.size(), ' ') + number;
        for (std::size_t j = 0; j < n; ++j) {
            add(line, cells[i][j], widths[j], is_text_name(header.names[j]));
        }
        out += without_trailing_blanks(line) + "\n";
    }
    if (shown < cases.size()) {
        const std::size_t more = cases.size() - shown;
        out += "(" + std::to_string(more) + (more == 1 ? " more case)\n" : " more cases)\n");
    }
    text = std::move(out);
    return {};
}

namespace {

// Printed to out by run_data_tool when the command is --help, -h or help.
const char* const general_help =
    "tavrin-data moves data between CSV files and the system files that TAVRIN's\n"
    "USE command reads.\n"
    "\n"
    "  tavrin-data import [OPTIONS] IN.csv OUT.SYS\n"
    "                      make a system file from a CSV file\n"
    "  tavrin-data export [--rename-back] IN.SYS [OUT.csv]\n"
    "                      write a system file as CSV\n"
    "  tavrin-data info IN.SYS\n"
    "                      describe a system file\n"
    "  tavrin-data list IN.SYS [--cases N]\n"
    "                      show the cases as a table\n"
    "  tavrin-data COMMAND --help\n"
    "                      more about one command\n"
    "\n"
    "From R: write.csv(df, \"df.csv\", row.names = FALSE), then\n"
    "tavrin-data import --rename df.csv DF.SYS, and USE DF in TAVRIN.\n"
    "\n"
    "Exit status 0 on success; 1 with the reasons on standard error.\n";

const char* const import_help =
    "tavrin-data import [OPTIONS] IN.csv OUT.SYS\n"
    "\n"
    "Makes a system file (64-bit values, with comment records) from a CSV file,\n"
    "for USE in TAVRIN: USE OUT then opens OUT.SYS.\n"
    "\n"
    "  --rename          make a valid, unique name of every header (see below)\n"
    "  --keep-row-names  keep R's row names as the text variable ROWNAME\n"
    "  --delimiter D     fields separated by D: , or ; or tab (default: found\n"
    "                    from the header row)\n"
    "  --na STRINGS      the cells that mean a missing value, separated by\n"
    "                    commas (default NA); an empty cell always does\n"
    "\n"
    "The first row holds the variable names, one per column (at most 256). A\n"
    "name has at most 8 characters of A-Z, 0-9 and \"_\", starts with a letter, and\n"
    "may end in a subscript of one or two digits such as X(1) or X(12); letters\n"
    "are upper-cased and blanks around a name dropped. With --rename any other\n"
    "header becomes a name: letters upper-cased, every other character made \"_\",\n"
    "an X put before a first character that is no letter, cut to 8 characters,\n"
    "and a name taken by an earlier column given a numbered tail (SEPAL_LE,\n"
    "SEPAL_L2, ...). The names made are listed as \"header\" -> NAME and kept in\n"
    "the system file, where info shows them and export --rename-back restores\n"
    "them. A first column with an empty header holds row names, as R writes\n"
    "them: it is passed over with a note, or kept with --keep-row-names.\n"
    "\n"
    "A column whose every cell is a number or a missing-value mark holds a\n"
    "numeric variable; missing values are stored as -1.0E36 (and a number equal\n"
    "to -1.0E36 is read as missing too). Any other column holds a text\n"
    "variable, and so does a column whose name ends in \"$\" (for numbers kept as\n"
    "text); texts are cut to 12 characters. A column with numbers that is read\n"
    "as text is named in a note with its first cell that is no number. A text\n"
    "variable's name has no subscript.\n"
    "\n"
    "Fields are separated by commas, semicolons or tabs, whichever the header\n"
    "row holds most of; in a file separated by semicolons a comma may stand for\n"
    "the decimal point. A field in double quotes may hold the separator, line\n"
    "ends and doubled quotes. Line ends may be LF or CR LF; a UTF-8 byte-order\n"
    "mark is passed over. Every row has as many fields as the header. Empty\n"
    "lines are passed over, except in a file of one column, where an empty line\n"
    "after the header is a case with a missing value. A number too large or too\n"
    "small (such as 1e400 or 1e-400) for a 64-bit real is refused.\n"
    "\n"
    "A file with problems is refused with all of them, one per line, and\n"
    "nothing is written. OUT.SYS must end in .SYS; it is replaced only when the\n"
    "whole file has been written.\n";

const char* const export_help =
    "tavrin-data export [--rename-back] IN.SYS [OUT.csv]\n"
    "\n"
    "Writes the cases of a system file as CSV, to OUT.csv or, without it (or\n"
    "with -), to standard output: a header row of names (a text variable's with\n"
    "its \"$\"), then one row per case. With --rename-back the header row holds\n"
    "the CSV headers that import --rename kept in place of the names it made.\n"
    "Missing values are empty fields; numbers\n"
    "are written with as few digits as read back to the value TAVRIN computes on\n"
    "(a 32-bit value as its 64-bit widening, so that import gives the same\n"
    "numbers); texts lose their trailing blanks. A value that is not a number\n"
    "(NaN or infinite) is written as missing, with a warning on standard error\n"
    "naming the variable. A damaged file gives no output at all.\n";

const char* const info_help =
    "tavrin-data info IN.SYS\n"
    "\n"
    "Describes a system file: the number of variables (numeric and text), the\n"
    "file kind (TAVRIN uses kind 1, rectangular data), the width of its values,\n"
    "its comment records, the number of cases, the names, and the CSV headers\n"
    "that import --rename made names of.\n";

const char* const list_help =
    "tavrin-data list IN.SYS [--cases N]\n"
    "\n"
    "Shows the cases of a system file as a table: the case numbers, then one\n"
    "column per variable under its name, numbers to the right and texts to the\n"
    "left, missing values as \".\". With --cases N only the first N cases, and a\n"
    "line that says how many more there are. A damaged file gives no output.\n";

bool ends_in_sys(std::string_view path) {
    // Checks the last four characters by hand in any case: x.Sys passes, and so does a bare
    // ".SYS".
    if (path.size() < 4) return false;
    std::string_view tail = path.substr(path.size() - 4);
    return tail[0] == '.' && (tail[1] == 'S' || tail[1] == 's') &&
           (tail[2] == 'Y' || tail[2] == 'y') && (tail[3] == 'S' || tail[3] == 's');
}

int fail(std::ostream& err, const std::string& message) {
    // Returns 1, the failure exit status, so callers can write return fail(...).
    err << "tavrin-data: " << message << "\n";
    return 1;
}

std::string quoted(std::string_view s) {
    // Inner quotes are not doubled.
    return "\"" + std::string(s) + "\"";
}

// The command line of one command: its options (each with its value, if
// it takes one) and the file arguments.
struct CommandLine {
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> files;

    // Flags are stored with an empty value, so presence is tested by a non-null result. With an
    // option given twice, the first wins.
    const std::string* value(const std::string& option) const {
        for (const auto& [name, value] : options) {
            if (name == option) return &value;
        }
        return nullptr;
    }
};

struct OptionRule {
    const char* name;
    bool takes_value;
};

// Splits the words after the command: "--name", "--name=value" or "--name
// value" are options, "--" ends them, and the other words (- included) are
// files. Returns "" or what is wrong.
std::string split_command_line(const std::vector<std::string>& args,
                               const std::vector<OptionRule>& rules, const std::string& command,
                               CommandLine& line) {
    bool options_end = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& word = args[i];
        // Words shorter than 2 bytes or not starting with "-" are files, so "-" alone is one, and
        // after "--" every word is.
        if (options_end || word.size() < 2 || word[0] != '-') {
            line.files.push_back(word);
            continue;
        }
        if (word == "--") {
            options_end = true;
            continue;
        }
        // With no "=", find gives npos and substr takes the whole word as the name.
        const std::size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const auto rule = std::find_if(rules.begin(), rules.end(),
                                       [&](const OptionRule& r) { return name == r.name; });
        if (rule == rules.end()) {
            return "unknown option " + quoted(printable(name)) + " for " + command +
                   " (see tavrin-data " + command + " --help)";
        }
        if (!rule->takes_value) {
            if (equals != std::string::npos) return name + " takes no value";
            line.options.push_back({name, ""});
        } else if (equals != std::string::npos) {
            line.options.push_back({name, word.substr(equals + 1)});
        } else if (i + 1 < args.size()) {
            // The next word is taken as the value even when it starts with "-", so --na -99 gives
            // the mark -99.
            line.options.push_back({name, args[++i]});
        } else {
            return name + " needs a value (see tavrin-data " + command + " --help)";
        }
    }
    return {};
}

// The option values of import. Returns "" or what is wrong.
std::string import_options(const CommandLine& line, ImportOptions& options) {
    options.rename = line.value("--rename") != nullptr;
    options.keep_row_names = line.value("--keep-row-names") != nullptr;
    if (const std::string* d = line.value("--delimiter")) {
        // Takes "tab" or the two characters backslash and t. Any other single character is used as
        // is, except a quote, CR or LF, which the CSV reader gives other meanings.
        if (*d == "tab" || *d == "\\t") {
            options.delimiter = '\t';
        } else if (d->size() == 1 && (*d)[0] != '"' && (*d)[0] != '\r' && (*d)[0] != '\n') {
            options.delimiter = (*d)[0];
        } else {
            return "--delimiter takes one character, such as , or ; or tab";
        }
    }
    // Replaces the marks from the options. Each comma-separated piece is trimmed, and empty ones
    // are dropped. Example: "NA, -99,," gives NA and -99, while an empty value gives no marks at
    // all.
    if (const std::string* na = line.value("--na")) {
        options.missing_marks.clear();
        std::size_t at = 0;
        for (;;) {
            // find gives npos after the last piece; min turns it into the size so the last piece
            // runs to the end.
            const std::size_t comma = std::min(na->find(',', at), na->size());
            const std::string_view mark = trimmed(std::string_view(*na).substr(at, comma - at));
            if (!mark.empty()) options.missing_marks.emplace_back(mark);
            if (comma == na->size()) break;
            at = comma + 1;
        }
    }
    return {};
}

}  // namespace

int run_data_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        return fail(err, "a command is needed: import, export, info or list (see --help)");
    }
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        out << general_help;
        return 0;
    }
    const struct {
        const char* name;
        const char* help;
        std::size_t least, most;  // file arguments
        const char* usage;
        std::vector<OptionRule> options;
    } commands[] = {
        {"import",
         import_help,
         2,
         2,
         "import needs IN.csv and OUT.SYS",
         {{"--rename", false}, {"--keep-row-names", false}, {"--delimiter", true}, {"--na", true}}},
        {"export",
         export_help,
         1,
         2,
         "export needs IN.SYS and, if wanted, OUT.csv",
         {{"--rename-back", false}}},
        {"info", info_help, 1, 1, "info needs IN.SYS", {}},
        {"list", list_help, 1, 1, "list needs IN.SYS", {{"--cases", true}}},
    };
    const auto* chosen = std::find_if(std::begin(commands), std::end(commands),
                                      [&](const auto& c) { return command == c.name; });
    if (chosen == std::end(commands)) {
        return fail(err, "unknown command " + quoted(printable(command)) +
                             "; the commands are import, export, info and list (see --help)");
    }
    // --help or -h anywhere before "--" wins over every other check, even where it would be an
    // option's value.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--") break;
        if (args[i] == "--help" || args[i] == "-h") {
            out << chosen->help;
            return 0;
        }
    }
    CommandLine line;
    std::string error = split_command_line(args, chosen->options, command, line);
    if (!error.empty()) return fail(err, error);
    const std::size_t files = line.files.size();
    // least and most bound the number of files for each command, as the table gives them.
    if (files < chosen->least || files > chosen->most) {
        return fail(err, std::string(chosen->usage) + " (see tavrin-data " + command + " --help)");
    }
    // Every command needs at least one file, so files[0] exists here.
    const std::string& in = line.files[0];
    std::string input;
    if (command == "import") {
        ImportOptions options;
        error = import_options(line, options);
        if (!error.empty()) return fail(err, error);
        const std::string& target = line.files[1];
        // Checked before the input is read, so nothing is read or written when input and output
        // are the same file.
        if (same_host_file(in, target)) {
            return fail(err, "the output file " + quoted(target) +
                                 " is the input file: nothing is written");
        }
        if (!ends_in_sys(target)) {
            return fail(err, "the output file " + quoted(target) +
                                 " must end in .SYS, the extension USE looks for");
        }
        if (!read_host_file(in, input, error)) return fail(err, error);
        std::string bytes;
        ImportSummary summary;
        // bytes receives the whole system file, and the target is replaced only when import_csv
        // gave no problems.
        const std::vector<std::string> problems = import_csv(input, in, options, bytes, summary);
        if (!problems.empty()) {
            for (const std::string& problem : problems) err << "tavrin-data: " << problem << "\n";
            return 1;
        }
        if (!replace_host_file(target, bytes, error)) return fail(err, error);
        for (const std::string& note : summary.notes) err << "tavrin-data: note: " << note << "\n";
        // The --na hint follows only when a note says a column with numbers was read as text,
        // which import_csv marks with ") is text: ".
        const bool text_notes =
            std::any_of(summary.notes.begin(), summary.notes.end(),
                        [](const std::string& n) { return n.find(") is text: ") != n.npos; });
        if (text_notes) {
            err << "tavrin-data: note: --na names other marks of missing values "
                   "(see tavrin-data import --help)\n";
        }
        for (const std::string& renamed : summary.renamed) out << renamed << "\n";
        out << "Wrote " << target << ": " << summary.variables
            << (summary.variables == 1 ? " variable (" : " variables (") << summary.text_variables
            << " text), " << summary.cases << (summary.cases == 1 ? " case.\n" : " cases.\n");
        if (summary.cut_texts > 0) {
            out << "Note: " << summary.cut_texts
                << (summary.cut_texts == 1 ? " text was" : " texts were")
                << " longer than 12 characters and cut.\n";
        }
        return 0;
    }
    // -1 asks list_cases for all cases. Only list accepts --cases; the others reject it when the
    // line is split.
    long most_cases = -1;
    if (const std::string* n = line.value("--cases")) {
        const char* end = n->data() + n->size();
        // from_chars must take the whole word, so "+5", "5x" and an empty word are refused, as is
        // a negative count.
        const auto r = std::from_chars(n->data(), end, most_cases);
        if (n->empty() || r.ec != std::errc() || r.ptr != end || most_cases < 0) {
            return fail(err, "--cases takes a number of cases, 0 or more");
        }
    }
    // Export to the file it reads from is refused before anything is read.
    if (command == "export" && files == 2 && same_host_file(in, line.files[1])) {
        return fail(err, "the output file " + quoted(line.files[1]) +
                             " is the input file: nothing is written");
    }
    if (!read_host_file(in, input, error)) return fail(err, error);
    std::string text;
    std::vector<std::string> warnings;
    if (command == "info") {
        error = describe_system_file(input, in, text);
    } else if (command == "list") {
        error = list_cases(input, in, most_cases, text);
    } else {
        error = export_csv(input, in, text, warnings, line.value("--rename-back") != nullptr);
    }
    if (!error.empty()) return fail(err, error);
    for (const std::string& warning : warnings) err << "tavrin-data: warning: " << warning << "\n";
    // An output of "-" means standard output, as does giving no output file.
    if (command == "export" && files == 2 && line.files[1] != "-") {
        if (!replace_host_file(line.files[1], text, error)) return fail(err, error);
        return 0;
    }
    out << text;
    // The stream is flushed and checked, so a failed write to standard output gives exit status 1.
    out.flush();
    if (!out) return fail(err, "cannot write to standard output");
    return 0;
}

}  // namespace tavrin
