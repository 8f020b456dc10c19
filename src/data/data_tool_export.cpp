// tavrin-data export: a system file written as CSV, case by case. The file
// is read twice, once to make sure every case record is whole (a damaged
// file gives no output at all) and once to write.
#include <algorithm>
#include <cmath>
#include <memory>

#include "data/csv.h"
#include "data/data_tool.h"
#include "data/data_tool_internal.h"
#include "data/string_file.h"
#include "data/system_file.h"
#include "platform/host_files.h"

namespace tavrin {

namespace data_tool {

// Both passes start here: read_header fills `header`, a failing status becomes header_failure's
// message, and any file kind other than 1 is refused with its kind number.
std::string SystemFileText::open_cases(SystemFileHeader& header) {
    const HeaderStatus status = reader_.read_header(header);
    if (status != HeaderStatus::ok) return header_failure(status, source_);
    if (header.kind != 1) {
        return source_ + " holds no rectangular data (file kind " + std::to_string(header.kind) +
               ")";
    }
    return {};
}

// "" when the reader met no damage; else the message names `cases`, the count of whole cases read
// before the damage.
std::string SystemFileText::end_of_cases(long cases) const {
    if (!reader_.data_damaged()) return {};
    return source_ + " is damaged after case " + std::to_string(cases);
}

std::string SystemFileText::changed_while_read() const {
    return source_ + " changed while it was read";
}

// check runs first, so a file damaged anywhere yields no text at all; the text is built in a
// separate string and moved into `text` only when write also succeeds, leaving `text` untouched on
// any failure.
std::string text_in_memory(SystemFileText& verb, std::string& text) {
    std::string error = verb.check();
    if (!error.empty()) return error;
    std::string made;
    StringByteFile file(&made);
    TextOutput out(file);
    error = verb.write(out);
    out.finish();
    if (error.empty()) text = std::move(made);
    return error;
}

std::string check_host_file(SystemFileText& verb, const HostInputFile& file) {
    const std::string error = verb.check();
    // A read error of the host file is reported in place of check's own message.
    return file.error().empty() ? error : file.error();
}

int text_to_stream(SystemFileText& verb, const HostInputFile& file, std::ostream& out,
                   std::ostream& err) {
    StreamByteFile stream(out);
    TextOutput text(stream);
    const std::string error = verb.write(text);
    // finish's result is kept apart from write's error so that the failure reported is, in order,
    // the input's read error, the verb's error, then a refused write to standard output.
    const bool written = text.finish();
    if (!file.error().empty()) return fail(err, file.error());
    if (!error.empty()) return fail(err, error);
    if (!written) return fail(err, "cannot write to standard output");
    return 0;
}

}  // namespace data_tool

namespace {

using data_tool::TextOutput;

// check must run before write: it sets cases_, and write compares its own count with it to find a
// file that changed between the passes.
class CsvExport final : public data_tool::SystemFileText {
public:
    CsvExport(ByteFile& system_file, std::string_view source, bool rename_back)
        : SystemFileText(system_file, source), rename_back_(rename_back) {}

    // Also finds the warnings: a line for each variable with values that
    // are no numbers, and one when --rename-back finds no names to restore.
    std::string check() override;
    std::string write(TextOutput& out) override;
    const std::vector<std::string>& warnings() const { return warnings_; }

private:
    bool rename_back_;
    long cases_ = 0;
    std::vector<std::string> warnings_;
};

std::string CsvExport::check() {
    SystemFileHeader header;
    std::string error = open_cases(header);
    if (!error.empty()) return error;
    // One count per variable of values that are NaN or infinite; the missing value is finite and
    // so is never counted.
    std::vector<int> not_numbers(header.names.size(), 0);
    CaseValues c;
    for (cases_ = 0; reader_.read_case(header, c); ++cases_) {
        for (std::size_t j = 0; j < header.names.size(); ++j) {
            if (!is_text_name(header.names[j]) && !std::isfinite(c.values[j])) ++not_numbers[j];
        }
    }
    error = end_of_cases(cases_);
    if (!error.empty()) return error;
    // A check that is called again starts from an empty list, so its lines are not repeated.
    warnings_.clear();
    if (rename_back_ && renamed_headers(header.comments).empty()) {
        warnings_.push_back(
            source_ + " keeps no names from import --rename; the names are written as they are");
    }
    for (std::size_t j = 0; j < header.names.size(); ++j) {
        if (not_numbers[j] == 0) continue;
        const int n = not_numbers[j];
        // With n = 1 this gives "has 1 value that is not a number ...", with n = 3 "has 3 values
        // that are not a number ...".
        warnings_.push_back("variable " + short_name(header.names[j]) + " has " +
                            std::to_string(n) + (n == 1 ? " value" : " values") + " that " +
                            (n == 1 ? "is" : "are") +
                            " not a number (NaN or infinite), written as missing");
    }
    return {};
}

std::string CsvExport::write(TextOutput& out) {
    SystemFileHeader header;
    std::string error = open_cases(header);
    if (!error.empty()) return error;
    // Pairs of (name as written, CSV header); with rename_back the first pair whose name matches
    // supplies the header, and a name without one is written unchanged.
    const auto renamed = renamed_headers(header.comments);
    std::string row;
    for (std::size_t j = 0; j < header.names.size(); ++j) {
        std::string name = short_name(header.names[j]);
        if (rename_back_) {
            const auto found = std::find_if(renamed.begin(), renamed.end(),
                                            [&](const auto& r) { return r.first == name; });
            if (found != renamed.end()) name = found->second;
        }
        // Every field but the first is preceded by a comma, and each name passes through
        // csv_field.
        row += (j ? "," : "") + csv_field(name);
    }
    // An empty line is no row to a CSV reader: a single empty field is
    // written as "".
    if (row.empty()) row += "\"\"";
    row += '\n';
    out.write(row);
    CaseValues c;
    long cases = 0;
    for (; reader_.read_case(header, c); ++cases) {
        row.clear();
        for (std::size_t j = 0; j < header.names.size(); ++j) {
            if (j) row += ',';
            // Texts lose their trailing blanks and go through csv_field; a text of blanks only
            // becomes an empty field.
            if (is_text_name(header.names[j])) {
                row += csv_field(data_tool::without_trailing_blanks(c.texts[j]));
            } else if (!std::isfinite(c.values[j]) || c.values[j] == missing_value) {
                // No number to write, or a missing one: NA, as R writes and
                // reads a missing value.
                row += "NA";
            } else {
                data_tool::append_value(row, c.values[j]);
            }
        }
        // One text variable whose value is all blanks leaves the row empty, and "" keeps that case
        // a row for a CSV reader.
        if (row.empty()) row += "\"\"";
        row += '\n';
        out.write(row);
    }
    error = end_of_cases(cases);
    if (!error.empty()) return error;
    // A count that differs from check's means the file changed between the passes.
    return cases == cases_ ? std::string() : changed_while_read();
}

}  // namespace

// In-memory form of the export: `warnings` is set only when there is no error; on failure both
// `csv` and `warnings` stay as the caller left them.
std::string export_csv(std::string_view system_file, std::string_view source, std::string& csv,
                       std::vector<std::string>& warnings, bool rename_back) {
    StringByteFile in(system_file);
    CsvExport exporter(in, source, rename_back);
    const std::string error = data_tool::text_in_memory(exporter, csv);
    if (error.empty()) warnings = exporter.warnings();
    return error;
}

namespace data_tool {

int run_export(const CommandLine& line, std::ostream& out, std::ostream& err) {
    const std::string& in = line.files[0];
    // Without a second file, or with "-", the CSV goes to standard output.
    const bool to_file = line.files.size() == 2 && line.files[1] != "-";
    // Refused before anything is opened or written.
    if (line.files.size() == 2 && same_host_file(in, line.files[1])) {
        return fail(err, "the output file " + quoted(line.files[1]) +
                             " is the input file: nothing is written");
    }
    std::string error;
    const std::unique_ptr<HostInputFile> system_file = open_host_file(in, error);
    if (!system_file) return fail(err, error);
    CsvExport exporter(*system_file, in, line.value("--rename-back") != nullptr);
    // The whole file is checked before any CSV is written, so a damaged file gives no output; the
    // warnings are printed after the check and before the first row.
    error = check_host_file(exporter, *system_file);
    if (!error.empty()) return fail(err, error);
    for (const std::string& warning : exporter.warnings()) {
        err << "tavrin-data: warning: " << warning << "\n";
    }
    if (!to_file) return text_to_stream(exporter, *system_file, out, err);
    // The CSV file is put in place only once it is whole.
    HostFileReplacement file(line.files[1]);
    if (!file.open(error)) return fail(err, error);
    TextOutput text(file);
    error = exporter.write(text);
    text.finish();
    // The input's read error is reported first, then the export's, and only a run with neither
    // commits the new file.
    if (!system_file->error().empty()) return fail(err, system_file->error());
    if (!error.empty()) return fail(err, error);
    if (!file.commit(error)) return fail(err, error);
    return 0;
}

}  // namespace data_tool

}  // namespace tavrin
