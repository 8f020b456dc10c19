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

namespace tavrin {

namespace {

bool is_letter(char c) {
    return c >= 'A' && c <= 'Z';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

std::string quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// A CSV cell as a number: an optional sign, digits with an optional decimal
// point, and an optional exponent, with blanks around it. Nothing else
// (no hexadecimal, infinities or NaN) counts as a number.
bool looks_numeric(std::string_view cell) {
    std::string_view s = trimmed(cell);
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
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

bool is_missing_cell(std::string_view cell) {
    std::string_view s = trimmed(cell);
    return s.empty() || s == "NA";
}

// At most 12 bytes, without splitting a UTF-8 character at the cut.
std::string cut_text(std::string_view text) {
    if (text.size() <= name_width) return std::string(text);
    std::size_t n = name_width;
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    std::size_t k = n;
    for (int steps = 0; k > 0 && steps < 3 && (byte(k) & 0xC0) == 0x80; ++steps) --k;
    if (k < n && (byte(k) & 0xC0) == 0xC0) n = k;
    return std::string(text.substr(0, n));
}

// The value TAVRIN computes on (a 32-bit value widened to 64 bits) in the
// fewest digits that read back to it, so that importing the export gives
// the same numbers.
std::string format_value(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string without_trailing_blanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

std::string header_failure(HeaderStatus status, std::string_view source) {
    if (status == HeaderStatus::too_many_variables)
        return std::string(source) + " declares more than 256 variables";
    return std::string(source) + " is not a system file, or its header is damaged";
}

}  // namespace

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
    if (!is_letter(s[0])) {
        why = "a name starts with a letter";
        return false;
    }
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
    if (s.size() > 8) {
        why = "a name has at most 8 characters (before a subscript)";
        return false;
    }
    name.stem = s;
    return true;
}

std::string stored_name(const ColumnName& name, bool text) {
    std::string field(8 - name.stem.size(), ' ');
    field += name.stem;
    field += text ? "$" : name.subscript;
    field.resize(name_width, ' ');
    return field;
}

std::string short_name(std::string_view stored) {
    return std::string(trimmed(stored));
}

namespace {

// A column of the CSV file as a variable.
struct Column {
    std::string stored;  // the 12-character name
    bool text = false;
};

std::string column_label(std::string_view in, const std::vector<std::string>& header,
                         std::size_t j) {
    return std::string(in) + ", column " + std::to_string(j + 1) + " (" + quoted(header[j]) + ")";
}

// The variables of the header row. A column is numeric unless its name ends
// in "$" or one of its cells is neither empty, NA nor a number. Returns ""
// or the reason the columns cannot be variables.
std::string choose_variables(const std::vector<CsvRecord>& records, std::string_view in,
                             std::vector<Column>& columns) {
    const std::vector<std::string>& header = records[0].fields;
    columns.clear();
    for (std::size_t j = 0; j < header.size(); ++j) {
        ColumnName name;
        std::string why;
        if (!parse_column_name(header[j], name, why)) {
            return column_label(in, header, j) + ": " + why;
        }
        Column column;
        column.text = name.dollar;
        const CsvRecord* first_text = nullptr;
        for (std::size_t i = 1; i < records.size() && !column.text; ++i) {
            const std::string& cell = records[i].fields[j];
            if (!is_missing_cell(cell) && !looks_numeric(cell)) {
                column.text = true;
                first_text = &records[i];
            }
        }
        if (column.text && !name.subscript.empty()) {
            const std::string what = first_text == nullptr
                                         ? std::string("is a text column")
                                         : "holds text (" + quoted(first_text->fields[j]) +
                                               " on line " + std::to_string(first_text->line) + ")";
            return column_label(in, header, j) + " " + what +
                   ", and a text variable's name has no subscript";
        }
        column.stored = stored_name(name, column.text);
        for (std::size_t k = 0; k < columns.size(); ++k) {
            if (columns[k].stored == column.stored) {
                return std::string(in) + ": columns " + std::to_string(k + 1) + " and " +
                       std::to_string(j + 1) + " have the same name, " + short_name(column.stored);
            }
        }
        columns.push_back(std::move(column));
    }
    return {};
}

// The cases of the data rows, in name order. Returns "" or the reason.
std::string read_cases(const std::vector<CsvRecord>& records, std::string_view in,
                       const std::vector<Column>& columns, std::vector<CaseValues>& cases,
                       int& cut_texts) {
    cases.clear();
    cut_texts = 0;
    for (std::size_t i = 1; i < records.size(); ++i) {
        CaseValues c;
        c.values.assign(columns.size(), 0.0);
        c.texts.assign(columns.size(), std::string());
        for (std::size_t j = 0; j < columns.size(); ++j) {
            const std::string& cell = records[i].fields[j];
            if (columns[j].text) {
                c.texts[j] = cut_text(cell);
                if (c.texts[j].size() < cell.size()) ++cut_texts;
            } else if (is_missing_cell(cell)) {
                c.values[j] = missing_value;
            } else {
                const std::string number(trimmed(cell));
                errno = 0;
                c.values[j] = std::strtod(number.c_str(), nullptr);
                // Too large a number would become infinite, too small a one
                // zero: both are refused rather than stored as another value.
                if (errno == ERANGE && (std::isinf(c.values[j]) || c.values[j] == 0.0)) {
                    return std::string(in) + ", line " + std::to_string(records[i].line) +
                           ", column " + std::to_string(j + 1) + ": " + number +
                           " is beyond the range of 64-bit reals";
                }
            }
        }
        cases.push_back(std::move(c));
    }
    return {};
}

}  // namespace

std::string import_csv(std::string_view csv, std::string_view source, std::string& system_file,
                       ImportSummary& summary) {
    const std::string in(source);
    std::vector<CsvRecord> records;
    std::string error;
    if (!parse_csv(csv, records, error)) return in + ", " + error;
    // Empty lines before the header row are no part of the table.
    const auto header_row = std::find_if(records.begin(), records.end(),
                                         [](const CsvRecord& r) { return !r.empty_line; });
    records.erase(records.begin(), header_row);
    if (records.empty()) return in + " is empty: a header row of names is needed";
    const std::size_t width = records[0].fields.size();
    // In a file of one column an empty line is a row whose one field is
    // empty (a missing value); in a wider file it cannot be a row and is
    // passed over.
    if (width > 1) {
        std::erase_if(records, [](const CsvRecord& r) { return r.empty_line; });
    }
    if (width > static_cast<std::size_t>(max_variables)) {
        return in + " has " + std::to_string(width) +
               " columns; a system file holds at most 256 variables";
    }
    std::vector<Column> columns;
    // The names first: a bad name is the likeliest fault of a first try.
    for (std::size_t j = 0; j < width; ++j) {
        ColumnName name;
        if (!parse_column_name(records[0].fields[j], name, error)) {
            return column_label(in, records[0].fields, j) + ": " + error;
        }
    }
    if (records.size() == 1) return in + " has a header row but no rows of data";
    for (const CsvRecord& r : records) {
        if (r.fields.size() != width) {
            return in + ", line " + std::to_string(r.line) + ": " +
                   std::to_string(r.fields.size()) + (r.fields.size() == 1 ? " field" : " fields") +
                   " where the header has " + std::to_string(width);
        }
    }
    error = choose_variables(records, in, columns);
    if (!error.empty()) return error;
    std::vector<CaseValues> cases;
    int cut_texts = 0;
    error = read_cases(records, in, columns, cases, cut_texts);
    if (!error.empty()) return error;

    std::vector<std::string> names;
    for (const Column& column : columns) names.push_back(column.stored);
    SystemFileOptions options;
    options.value_bytes = 8;
    options.comments.push_back("Made by tavrin-data from " +
                               std::string(source.substr(source.rfind('/') + 1)));
    system_file.clear();
    SystemFileWriter writer(std::make_unique<StringByteFile>(&system_file), names, options);
    for (const CaseValues& c : cases) writer.write_case(c);
    if (!writer.close()) return in + ": the system file could not be made";
    summary = ImportSummary{};
    summary.variables = static_cast<int>(columns.size());
    for (const Column& column : columns) summary.text_variables += column.text ? 1 : 0;
    summary.cases = static_cast<int>(cases.size());
    summary.cut_texts = cut_texts;
    return {};
}

std::string export_csv(std::string_view system_file, std::string_view source, std::string& csv,
                       std::vector<std::string>& warnings) {
    SystemFileReader reader(std::make_unique<StringByteFile>(system_file));
    SystemFileHeader header;
    const HeaderStatus status = reader.read_header(header);
    if (status != HeaderStatus::ok) return header_failure(status, source);
    if (header.kind != 1) {
        return std::string(source) + " holds no rectangular data (file kind " +
               std::to_string(header.kind) + ")";
    }
    std::string out;
    for (std::size_t j = 0; j < header.names.size(); ++j) {
        out += (j ? "," : "") + csv_field(short_name(header.names[j]));
    }
    out += '\n';
    CaseValues c;
    int cases = 0;
    std::vector<int> not_numbers(header.names.size(), 0);
    while (reader.read_case(header, c)) {
        ++cases;
        const std::size_t row = out.size();
        for (std::size_t j = 0; j < header.names.size(); ++j) {
            if (j) out += ',';
            if (is_text_name(header.names[j])) {
                out += csv_field(without_trailing_blanks(c.texts[j]));
            } else if (!std::isfinite(c.values[j])) {
                ++not_numbers[j];  // no number to write: left empty, a missing value
            } else if (c.values[j] != missing_value) {
                out += format_value(c.values[j]);
            }
        }
        // An empty line is no row to a CSV reader: a single empty field is
        // written as "".
        if (out.size() == row) out += "\"\"";
        out += '\n';
    }
    if (reader.data_damaged()) {
        return std::string(source) + " is damaged after case " + std::to_string(cases);
    }
    warnings.clear();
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
    for (const std::string& name : h.names) {
        std::string shown = short_name(name);
        ColumnName parsed;
        std::string why;
        if (!parse_column_name(shown, parsed, why) ||
            stored_name(parsed, is_text_name(name)) != name) {
            shown = quoted(name);  // stored in some other way: all 12 characters
        }
        if (line.size() + 1 + shown.size() > 79 && line.size() > 11) {
            out += line + "\n";
            line = "           ";
        }
        line += " " + shown;
    }
    out += line + "\n";
    text = std::move(out);
    return {};
}

namespace {

const char* const general_help =
    "tavrin-data moves data between CSV files and the system files that TAVRIN's\n"
    "USE command reads.\n"
    "\n"
    "  tavrin-data import IN.csv OUT.SYS    make a system file from a CSV file\n"
    "  tavrin-data export IN.SYS [OUT.csv]  write a system file as CSV\n"
    "  tavrin-data info IN.SYS              describe a system file\n"
    "  tavrin-data COMMAND --help           more about one command\n"
    "\n"
    "Exit status 0 on success; 1 with a one-line message on standard error.\n";

const char* const import_help =
    "tavrin-data import IN.csv OUT.SYS\n"
    "\n"
    "Makes a system file (64-bit values, with comment records) from a CSV file,\n"
    "for USE in TAVRIN: USE OUT then opens OUT.SYS.\n"
    "\n"
    "The first row holds the variable names, one per column (at most 256). A\n"
    "name has at most 8 characters of A-Z, 0-9 and \"_\", starts with a letter, and\n"
    "may end in a subscript of one or two digits such as X(1) or X(12); letters\n"
    "are upper-cased and blanks around a name dropped. A column whose every cell\n"
    "is a number, empty or NA holds a numeric variable; empty and NA cells are\n"
    "missing values, stored as -1.0E36 (and a number equal to -1.0E36 is read as\n"
    "missing too). Any other column holds a text variable, and so does a column\n"
    "whose name ends in \"$\" (for numbers kept as text); texts are cut to 12\n"
    "characters. A text variable's name has no subscript.\n"
    "\n"
    "Fields are separated by commas; a field in double quotes may hold commas,\n"
    "line ends and doubled quotes. Every row has as many fields as the header.\n"
    "Empty lines are passed over, except in a file of one column, where an empty\n"
    "line after the header is a case with a missing value. A number too large or\n"
    "too small (such as 1e400 or 1e-400) for a 64-bit real is refused.\n"
    "\n"
    "OUT.SYS must end in .SYS; it is replaced only when the whole file has been\n"
    "written.\n";

const char* const export_help =
    "tavrin-data export IN.SYS [OUT.csv]\n"
    "\n"
    "Writes the cases of a system file as CSV, to OUT.csv or, without it (or\n"
    "with -), to standard output: a header row of names (a text variable's with\n"
    "its \"$\"), then one row per case. Missing values are empty fields; numbers\n"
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
    "its comment records, the number of cases and the names.\n";

bool wants_help(const std::vector<std::string>& args) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") return true;
    }
    return false;
}

bool ends_in_sys(std::string_view path) {
    if (path.size() < 4) return false;
    std::string_view tail = path.substr(path.size() - 4);
    return tail[0] == '.' && (tail[1] == 'S' || tail[1] == 's') &&
           (tail[2] == 'Y' || tail[2] == 'y') && (tail[3] == 'S' || tail[3] == 's');
}

int fail(std::ostream& err, const std::string& message) {
    err << "tavrin-data: " << message << "\n";
    return 1;
}

}  // namespace

int run_data_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) return fail(err, "a command is needed: import, export or info (see --help)");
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
    } commands[] = {
        {"import", import_help, 2, 2, "import needs IN.csv and OUT.SYS"},
        {"export", export_help, 1, 2, "export needs IN.SYS and, if wanted, OUT.csv"},
        {"info", info_help, 1, 1, "info needs IN.SYS"},
    };
    const auto* chosen = std::find_if(std::begin(commands), std::end(commands),
                                      [&](const auto& c) { return command == c.name; });
    if (chosen == std::end(commands)) {
        return fail(err, "unknown command " + quoted(command) +
                             "; the commands are import, "
                             "export and info (see --help)");
    }
    if (wants_help(args)) {
        out << chosen->help;
        return 0;
    }
    const std::size_t files = args.size() - 1;
    if (files < chosen->least || files > chosen->most) {
        return fail(err, std::string(chosen->usage) + " (see tavrin-data " + command + " --help)");
    }
    const std::string& in = args[1];
    std::string input;
    std::string error;
    if (command == "import") {
        const std::string& target = args[2];
        if (!ends_in_sys(target)) {
            return fail(err, "the output file " + quoted(target) +
                                 " must end in .SYS, the extension USE looks for");
        }
        if (!read_host_file(in, input, error)) return fail(err, error);
        std::string bytes;
        ImportSummary summary;
        error = import_csv(input, in, bytes, summary);
        if (!error.empty()) return fail(err, error);
        if (!replace_host_file(target, bytes, error)) return fail(err, error);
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
    if (!read_host_file(in, input, error)) return fail(err, error);
    std::string text;
    std::vector<std::string> warnings;
    error = command == "info" ? describe_system_file(input, in, text)
                              : export_csv(input, in, text, warnings);
    if (!error.empty()) return fail(err, error);
    for (const std::string& warning : warnings) err << "tavrin-data: warning: " << warning << "\n";
    if (command == "export" && files == 2 && args[2] != "-") {
        if (!replace_host_file(args[2], text, error)) return fail(err, error);
        return 0;
    }
    out << text;
    out.flush();
    if (!out) return fail(err, "cannot write to standard output");
    return 0;
}

}  // namespace tavrin
