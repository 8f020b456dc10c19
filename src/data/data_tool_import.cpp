// tavrin-data import: a CSV file read twice, once to find every column's
// kind and name and every problem, and once more to write the system file
// case by case, so that only a record and a buffer of the file are ever
// held in memory.
#include <algorithm>
#include <charconv>
#include <memory>

#include "data/csv.h"
#include "data/data_tool.h"
#include "data/data_tool_internal.h"
#include "data/string_file.h"
#include "data/system_file.h"
#include "platform/host_files.h"

namespace tavrin {

namespace {

using data_tool::is_digit;
using data_tool::printable;
using data_tool::shown_bytes;
using data_tool::trimmed;
using data_tool::utf8_cut;

// A number as messages show it: cut like a quoted cell, but without quotes.
std::string shown_number(std::string_view number) {
    const std::size_t keep = utf8_cut(number, shown_bytes);
    return printable(number.substr(0, keep)) + (keep < number.size() ? "..." : "");
}

enum class CellKind { missing, number, text };

// A CSV cell as a number: an optional sign, digits with an optional decimal
// point (or, with `decimal_comma`, a decimal comma), and an optional
// exponent, with blanks around it. Nothing else (no hexadecimal,
// infinities or NaN) counts as a number.
bool looks_numeric(std::string_view s, bool decimal_comma) {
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
    std::vector<std::string> missing_marks;
    bool decimal_comma = false;

    CellKind kind(std::string_view cell) const {
        const std::string_view s = trimmed(cell);
        if (s.empty() ||
            std::find(missing_marks.begin(), missing_marks.end(), s) != missing_marks.end()) {
            return CellKind::missing;
        }
        return looks_numeric(s, decimal_comma) ? CellKind::number : CellKind::text;
    }

    // The value of a number cell, correctly rounded; false when it is
    // beyond the range of 64-bit reals: too large a number would become
    // infinite, too small a one zero, and both are refused rather than
    // stored as another value.
    bool value(std::string_view cell, double& v) const {
        std::string_view s = trimmed(cell);
        if (!s.empty() && s.front() == '+') s.remove_prefix(1);  // no sign for from_chars
        std::string point;
        if (decimal_comma && s.find(',') != std::string_view::npos) {
            point.assign(s);
            std::replace(point.begin(), point.end(), ',', '.');
            s = point;
        }
        return std::from_chars(s.data(), s.data() + s.size(), v).ec == std::errc();
    }
};

// A column of the CSV file as a variable.
struct Column {
    std::size_t field = 0;  // its place in a row
    std::string header;     // as written in the header row
    ColumnName name;
    bool text = false;
    bool forced_text = false;  // "$" or row names: text whatever it holds
    bool has_numbers = false;
    int first_text_line = 0;  // the first row with a text cell, 0 for none
    std::string first_text;   // that cell, as messages quote it
    // Numbers beyond the range of 64-bit reals: how many, and the first
    // Problems::rows_listed of them (line, message).
    int out_of_range = 0;
    std::vector<std::pair<int, std::string>> out_of_range_rows;
    std::string stored;  // the 12-character name
};

// Problems found in a CSV file, gathered so that one run names them all:
// those of columns each, those of rows up to ten of a kind and then a
// count of the rest.
class Problems {
public:
    explicit Problems(std::string source) : source_(std::move(source)) {}

    // A problem of the file or of a column, always listed.
    void add(std::string line) { listed_.push_back(std::move(line)); }
    void add_name(std::string line) {
        add(std::move(line));
        names_ = true;
    }
    // Counts a problem of a row, of kind `kind` (see more_); true when it
    // is to be listed, with list_row.
    bool count_row(int kind) { return rows_[kind]++ < rows_listed; }
    void list_row(int line, std::string text) { row_lines_.push_back({line, std::move(text)}); }
    int count() const {
        int n = static_cast<int>(listed_.size());
        for (int r : rows_) n += r;
        return n;
    }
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

    static constexpr int quoting = 0, ragged = 1, range = 2, kinds = 3;
    static constexpr int rows_listed = 10;

private:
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
    return std::string(in) + ", column " + std::to_string(c.field + 1) + " (" +
           quoted_cell(c.header) + ")";
}

// The names of the columns as the header row gives them; a header that is
// no name, a text variable with a subscript, and a name given twice are
// problems.
void names_as_written(std::string_view in, std::vector<Column>& columns, Problems& problems) {
    for (std::size_t j = 0; j < columns.size(); ++j) {
        Column& column = columns[j];
        std::string why;
        if (column.stored.empty() && !parse_column_name(column.header, column.name, why)) {
            problems.add_name(column_label(in, column) + ": " + why);
            continue;
        }
        if (column.text && !column.name.subscript.empty()) {
            const std::string what = column.forced_text || column.first_text_line == 0
                                         ? std::string("is a text column")
                                         : "holds text (" + column.first_text + " on line " +
                                               std::to_string(column.first_text_line) + ")";
            problems.add_name(column_label(in, column) + " " + what +
                              ", and a text variable's name has no subscript");
            continue;
        }
        column.stored = stored_name(column.name, column.text);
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
        if (column.header != shown)
            summary.renamed.push_back(quoted_cell(column.header) + " -> " + shown);
    }
}

// The two readings of a CSV file that make a system file. The first finds
// the columns' kinds and names and every problem; only when there is none
// does the second read the cases again and write them.
class CsvImport {
public:
    CsvImport(ByteFile& csv, std::string_view source, const ImportOptions& options)
        : csv_(csv), in_(source), options_(options) {}

    // The first reading: no lines when the file can be written, else every
    // problem, one per line (rows of one kind listed up to ten, then how
    // many more), and a last line that sums them up.
    std::vector<std::string> check();
    // The second reading, after a check() without problems: the system
    // file written into `out`. "" on success, else why not: a failed write,
    // or a file that changed since the first reading.
    std::string write(ByteFile& out);
    const ImportSummary& summary() const { return summary_; }

private:
    // The next record that belongs to the table, after the header row: in
    // a file of one column an empty line is a row whose one field is empty
    // (a missing value); in a wider file it cannot be a row and is passed
    // over.
    bool next_row(CsvReader& reader, CsvRecord& record, std::vector<CsvProblem>& quoting) {
        while (reader.next(record, quoting)) {
            if (!(record.empty_line && header_.size() > 1)) return true;
        }
        return false;
    }
    // The header row: empty lines before it are no part of the table. Its
    // quoting problems go to `problems` when there is one to take them.
    bool next_header(CsvReader& reader, CsvRecord& record, std::vector<CsvProblem>& quoting,
                     Problems* problems) const {
        for (;;) {
            const bool more = reader.next(record, quoting);
            if (problems != nullptr) take_quoting(reader, quoting, *problems);
            if (!more) return false;
            if (!record.empty_line) return true;
        }
    }
    // The quoting problems met so far, the one of a quote never closed
    // listed whatever the count (the rest of the file is lost in it).
    void take_quoting(const CsvReader& reader, std::vector<CsvProblem>& quoting,
                      Problems& problems) const;
    void set_up_columns();

    ByteFile& csv_;
    std::string in_;
    ImportOptions options_;
    char delimiter_ = ',';
    CellRules rules_;
    std::vector<std::string> header_;
    std::vector<Column> columns_;
    int rows_ = 0;
    ImportSummary summary_;
};

void CsvImport::take_quoting(const CsvReader& reader, std::vector<CsvProblem>& quoting,
                             Problems& problems) const {
    for (std::size_t k = 0; k < quoting.size(); ++k) {
        const CsvProblem& p = quoting[k];
        auto line = [&] { return in_ + ", line " + std::to_string(p.line) + ": " + p.what; };
        if (reader.unclosed() && k + 1 == quoting.size()) {
            problems.add(line());
        } else if (problems.count_row(Problems::quoting)) {
            problems.list_row(p.line, line());
        }
    }
    quoting.clear();
}

void CsvImport::set_up_columns() {
    const std::size_t width = header_.size();
    columns_.clear();
    for (std::size_t j = 0; j < width; ++j) {
        Column column;
        column.field = j;
        column.header = header_[j];
        const std::string_view h = trimmed(column.header);
        column.forced_text = !h.empty() && h.back() == '$';
        columns_.push_back(std::move(column));
    }
    // R writes its row names as a first column with an empty header.
    if (width > 1 && trimmed(header_[0]).empty()) {
        if (options_.keep_row_names) {
            columns_[0].name.stem = "ROWNAME";
            columns_[0].forced_text = true;
            columns_[0].stored = stored_name(columns_[0].name, true);
        } else {
            columns_.erase(columns_.begin());
            summary_.notes.push_back(
                "column 1 has no name: row names, as R writes them, passed over "
                "(--keep-row-names keeps them as the text variable ROWNAME)");
        }
    }
    for (Column& column : columns_) column.text = column.forced_text;
    rules_.missing_marks = options_.missing_marks;
    // Where the semicolon separates fields, the comma is the decimal mark.
    rules_.decimal_comma = delimiter_ == ';';
}

std::vector<std::string> CsvImport::check() {
    summary_ = ImportSummary{};
    Problems problems(in_);
    csv_.rewind();
    delimiter_ = options_.delimiter != 0 ? options_.delimiter : find_delimiter(csv_);
    csv_.rewind();
    CsvReader reader(csv_, delimiter_);
    CsvRecord record;
    std::vector<CsvProblem> quoting;
    if (!next_header(reader, record, quoting, &problems)) {
        if (problems.count() == 0) problems.add(in_ + " is empty: a header row of names is needed");
        return problems.lines(options_.rename);
    }
    header_ = record.fields;
    const std::size_t width = header_.size();
    set_up_columns();

    // Which columns hold text: those forced to, and those with a cell that
    // is neither missing nor a number. A number beyond the range of reals
    // is a problem only in a column that stays numeric.
    rows_ = 0;
    while (next_row(reader, record, quoting)) {
        take_quoting(reader, quoting, problems);
        ++rows_;
        const std::vector<std::string>& fields = record.fields;
        const bool whole_row = fields.size() == width;
        if (!whole_row && problems.count_row(Problems::ragged)) {
            problems.list_row(record.line, in_ + ", line " + std::to_string(record.line) + ": " +
                                               std::to_string(fields.size()) +
                                               (fields.size() == 1 ? " field" : " fields") +
                                               " where the header has " + std::to_string(width));
        }
        for (Column& column : columns_) {
            if (column.field >= fields.size()) continue;
            const std::string& cell = fields[column.field];
            const CellKind kind = rules_.kind(cell);
            if (kind == CellKind::number) {
                column.has_numbers = true;
                double v = 0;
                if (whole_row && !column.text && !rules_.value(cell, v) &&
                    column.out_of_range++ < Problems::rows_listed) {
                    column.out_of_range_rows.push_back(
                        {record.line, in_ + ", line " + std::to_string(record.line) + ", column " +
                                          std::to_string(column.field + 1) + ": " +
                                          shown_number(trimmed(cell)) +
                                          " is beyond the range of 64-bit reals"});
                }
            } else if (kind == CellKind::text && column.first_text_line == 0) {
                column.first_text_line = record.line;
                column.first_text = quoted_cell(cell);
                column.text = true;
            }
        }
    }
    take_quoting(reader, quoting, problems);

    const bool too_many_columns = columns_.size() > static_cast<std::size_t>(max_variables);
    if (too_many_columns) {
        problems.add(in_ + " has " + std::to_string(columns_.size()) +
                     " columns; a system file holds at most 256 variables");
    }
    if (rows_ == 0 && !reader.unclosed()) {
        problems.add(in_ + " has a header row but no rows of data");
    }
    // The names are looked at only for a file that can be written: their
    // checks compare each name with the earlier ones, which a file of
    // 100,000 columns would make last minutes for nothing.
    if (!too_many_columns && options_.rename) {
        names_made_valid(columns_, summary_);
    } else if (!too_many_columns) {
        names_as_written(in_, columns_, problems);
    }
    // The numbers out of range of the columns that stay numeric, in the
    // order of the rows and, within a row, of the columns.
    std::vector<std::pair<int, std::string>> out_of_range;
    int count = 0;
    for (const Column& column : columns_) {
        if (column.text) continue;
        count += column.out_of_range;
        out_of_range.insert(out_of_range.end(), column.out_of_range_rows.begin(),
                            column.out_of_range_rows.end());
    }
    std::stable_sort(out_of_range.begin(), out_of_range.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int k = 0; k < count; ++k) {
        if (problems.count_row(Problems::range)) {
            problems.list_row(out_of_range[k].first, std::move(out_of_range[k].second));
        }
    }
    if (problems.count() > 0) {
        summary_.renamed.clear();
        summary_.notes.clear();
        return problems.lines(options_.rename);
    }
    return {};
}

std::string CsvImport::write(ByteFile& out) {
    std::vector<std::string> names;
    std::vector<std::pair<std::string, std::string>> renamed;
    for (const Column& column : columns_) {
        names.push_back(column.stored);
        const std::string shown = short_name(column.stored);
        if (column.header != shown) renamed.push_back({shown, column.header});
    }
    SystemFileOptions file_options;
    file_options.value_bytes = 8;
    file_options.comments.push_back("Made by tavrin-data from " + in_.substr(in_.rfind('/') + 1));
    if (options_.rename) {
        const std::vector<std::string> kept = data_tool::renamed_comments(renamed);
        file_options.comments.insert(file_options.comments.end(), kept.begin(), kept.end());
    }
    SystemFileWriter writer(out, names, file_options);

    // The file is read as the check read it; whatever no longer agrees
    // with that reading (a file changed in between) is written nowhere.
    csv_.rewind();
    CsvReader reader(csv_, delimiter_);
    CsvRecord record;
    std::vector<CsvProblem> quoting;
    bool same = next_header(reader, record, quoting, nullptr) && record.fields == header_;
    CaseValues c;
    c.values.assign(columns_.size(), 0.0);
    c.texts.assign(columns_.size(), std::string());
    int cases = 0;
    int cut_texts = 0;
    bool written = true;
    while (same && written && next_row(reader, record, quoting)) {
        quoting.clear();
        const std::vector<std::string>& fields = record.fields;
        same = fields.size() == header_.size();
        for (std::size_t j = 0; same && j < columns_.size(); ++j) {
            const std::string& cell = fields[columns_[j].field];
            if (columns_[j].text) {
                // At most 12 bytes, without splitting a UTF-8 character.
                c.texts[j].assign(cell, 0, utf8_cut(cell, name_width));
                if (c.texts[j].size() < cell.size()) ++cut_texts;
                continue;
            }
            switch (rules_.kind(cell)) {
                case CellKind::missing:
                    c.values[j] = missing_value;
                    break;
                case CellKind::number:
                    same = rules_.value(cell, c.values[j]);
                    break;
                case CellKind::text:
                    same = false;
                    break;
            }
        }
        if (same) written = writer.write_case(c);
        ++cases;
    }
    written = writer.close() && written;
    if (!written) return in_ + ": the system file could not be made";
    if (!same || reader.unclosed() || cases != rows_) {
        return in_ + " changed while it was read: nothing written";
    }
    for (const Column& column : columns_) {
        if (!column.text || column.forced_text || !column.has_numbers) continue;
        summary_.notes.push_back("column " + std::to_string(column.field + 1) + " (" +
                                 column.name.stem + column.name.subscript + ") is text: line " +
                                 std::to_string(column.first_text_line) + " has " +
                                 column.first_text);
    }
    summary_.variables = static_cast<int>(columns_.size());
    for (const Column& column : columns_) summary_.text_variables += column.text ? 1 : 0;
    summary_.cases = cases;
    summary_.cut_texts = cut_texts;
    return {};
}

// The option values of import. Returns "" or what is wrong.
std::string import_options(const data_tool::CommandLine& line, ImportOptions& options) {
    options.rename = line.value("--rename") != nullptr;
    options.keep_row_names = line.value("--keep-row-names") != nullptr;
    if (const std::string* d = line.value("--delimiter")) {
        if (*d == "tab" || *d == "\\t") {
            options.delimiter = '\t';
        } else if (d->size() == 1 && (*d)[0] != '"' && (*d)[0] != '\r' && (*d)[0] != '\n') {
            options.delimiter = (*d)[0];
        } else {
            return "--delimiter takes one character, such as , or ; or tab";
        }
    }
    if (const std::string* na = line.value("--na")) {
        options.missing_marks.clear();
        std::size_t at = 0;
        for (;;) {
            const std::size_t comma = std::min(na->find(',', at), na->size());
            const std::string_view mark = trimmed(std::string_view(*na).substr(at, comma - at));
            if (!mark.empty()) options.missing_marks.emplace_back(mark);
            if (comma == na->size()) break;
            at = comma + 1;
        }
    }
    return {};
}

bool ends_in_sys(std::string_view path) {
    if (path.size() < 4) return false;
    std::string_view tail = path.substr(path.size() - 4);
    return tail[0] == '.' && (tail[1] == 'S' || tail[1] == 's') &&
           (tail[2] == 'Y' || tail[2] == 'y') && (tail[3] == 'S' || tail[3] == 's');
}

}  // namespace

std::vector<std::string> import_csv(std::string_view csv, std::string_view source,
                                    const ImportOptions& options, std::string& system_file,
                                    ImportSummary& summary) {
    StringByteFile in(csv);
    CsvImport import(in, source, options);
    std::vector<std::string> problems = import.check();
    if (problems.empty()) {
        std::string bytes;
        StringByteFile out(&bytes);
        const std::string failure = import.write(out);
        if (failure.empty()) {
            system_file = std::move(bytes);
        } else {
            problems.push_back(failure);
        }
    }
    summary = import.summary();
    return problems;
}

namespace data_tool {

int run_import(const CommandLine& line, std::ostream& out, std::ostream& err) {
    ImportOptions options;
    std::string error = import_options(line, options);
    if (!error.empty()) return fail(err, error);
    const std::string& in = line.files[0];
    const std::string& target = line.files[1];
    if (same_host_file(in, target)) {
        return fail(err,
                    "the output file " + quoted(target) + " is the input file: nothing is written");
    }
    if (!ends_in_sys(target)) {
        return fail(err, "the output file " + quoted(target) +
                             " must end in .SYS, the extension USE looks for");
    }
    const std::unique_ptr<HostInputFile> csv = open_host_file(in, error);
    if (!csv) return fail(err, error);
    CsvImport import(*csv, in, options);
    const std::vector<std::string> problems = import.check();
    if (!csv->error().empty()) return fail(err, csv->error());
    if (!problems.empty()) {
        for (const std::string& problem : problems) err << "tavrin-data: " << problem << "\n";
        return 1;
    }
    HostFileReplacement file(target);
    if (!file.open(error)) return fail(err, error);
    const std::string failure = import.write(file);
    if (!csv->error().empty()) return fail(err, csv->error());
    // A write the disk refused is said in the file's own words.
    if (!file.failure().empty()) return fail(err, file.failure());
    if (!failure.empty()) return fail(err, failure);
    if (!file.commit(error)) return fail(err, error);

    const ImportSummary& summary = import.summary();
    for (const std::string& note : summary.notes) err << "tavrin-data: note: " << note << "\n";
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

}  // namespace data_tool

}  // namespace tavrin
