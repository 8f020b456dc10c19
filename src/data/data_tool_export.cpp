// tavrin-data export: a system file written as CSV, case by case. The file
// is read twice, once to make sure every case record is whole (a damaged
// file gives no output at all) and once to write.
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

std::string open_cases(SystemFileReader& reader, std::string_view source,
                       SystemFileHeader& header) {
    const HeaderStatus status = reader.read_header(header);
    if (status != HeaderStatus::ok) return header_failure(status, source);
    if (header.kind != 1) {
        return std::string(source) + " holds no rectangular data (file kind " +
               std::to_string(header.kind) + ")";
    }
    return {};
}

std::string end_of_cases(const SystemFileReader& reader, std::string_view source, long cases) {
    if (!reader.data_damaged()) return {};
    return std::string(source) + " is damaged after case " + std::to_string(cases);
}

std::string changed_while_read(std::string_view source) {
    return std::string(source) + " changed while it was read";
}

}  // namespace data_tool

namespace {

using data_tool::TextOutput;

class CsvExport {
public:
    CsvExport(ByteFile& system_file, std::string_view source, bool rename_back)
        : reader_(system_file), source_(source), rename_back_(rename_back) {}

    // The first reading: "" when every case can be read, else the reason.
    // `warnings` gets a line for each variable with values that are no
    // numbers, and one when --rename-back finds no names to restore.
    std::string check(std::vector<std::string>& warnings);
    // The second reading, writing the CSV text: "" or the reason it
    // stopped.
    std::string write(TextOutput& out);

private:
    SystemFileReader reader_;
    std::string source_;
    bool rename_back_;
    long cases_ = 0;
};

std::string CsvExport::check(std::vector<std::string>& warnings) {
    SystemFileHeader header;
    std::string error = data_tool::open_cases(reader_, source_, header);
    if (!error.empty()) return error;
    std::vector<int> not_numbers(header.names.size(), 0);
    CaseValues c;
    for (cases_ = 0; reader_.read_case(header, c); ++cases_) {
        for (std::size_t j = 0; j < header.names.size(); ++j) {
            if (!is_text_name(header.names[j]) && !std::isfinite(c.values[j])) ++not_numbers[j];
        }
    }
    error = data_tool::end_of_cases(reader_, source_, cases_);
    if (!error.empty()) return error;
    warnings.clear();
    if (rename_back_ && renamed_headers(header.comments).empty()) {
        warnings.push_back(
            source_ + " keeps no names from import --rename; the names are written as they are");
    }
    for (std::size_t j = 0; j < header.names.size(); ++j) {
        if (not_numbers[j] == 0) continue;
        const int n = not_numbers[j];
        warnings.push_back("variable " + short_name(header.names[j]) + " has " + std::to_string(n) +
                           (n == 1 ? " value" : " values") + " that " + (n == 1 ? "is" : "are") +
                           " not a number (NaN or infinite), written as missing");
    }
    return {};
}

std::string CsvExport::write(TextOutput& out) {
    SystemFileHeader header;
    std::string error = data_tool::open_cases(reader_, source_, header);
    if (!error.empty()) return error;
    const auto renamed = renamed_headers(header.comments);
    std::string row;
    for (std::size_t j = 0; j < header.names.size(); ++j) {
        std::string name = short_name(header.names[j]);
        if (rename_back_) {
            const auto found = std::find_if(renamed.begin(), renamed.end(),
                                            [&](const auto& r) { return r.first == name; });
            if (found != renamed.end()) name = found->second;
        }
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
        if (row.empty()) row += "\"\"";
        row += '\n';
        out.write(row);
    }
    error = data_tool::end_of_cases(reader_, source_, cases);
    if (!error.empty()) return error;
    return cases == cases_ ? std::string() : data_tool::changed_while_read(source_);
}

}  // namespace

std::string export_csv(std::string_view system_file, std::string_view source, std::string& csv,
                       std::vector<std::string>& warnings, bool rename_back) {
    StringByteFile in(system_file);
    CsvExport exporter(in, source, rename_back);
    std::string error = exporter.check(warnings);
    if (!error.empty()) return error;
    std::string text;
    StringByteFile file(&text);
    TextOutput out(file);
    error = exporter.write(out);
    out.finish();
    if (error.empty()) csv = std::move(text);
    return error;
}

namespace data_tool {

int run_export(const CommandLine& line, std::ostream& out, std::ostream& err) {
    const std::string& in = line.files[0];
    const bool to_file = line.files.size() == 2 && line.files[1] != "-";
    if (line.files.size() == 2 && same_host_file(in, line.files[1])) {
        return fail(err, "the output file " + quoted(line.files[1]) +
                             " is the input file: nothing is written");
    }
    std::string error;
    const std::unique_ptr<HostInputFile> system_file = open_host_file(in, error);
    if (!system_file) return fail(err, error);
    CsvExport exporter(*system_file, in, line.value("--rename-back") != nullptr);
    std::vector<std::string> warnings;
    error = exporter.check(warnings);
    if (!system_file->error().empty()) return fail(err, system_file->error());
    if (!error.empty()) return fail(err, error);
    for (const std::string& warning : warnings) err << "tavrin-data: warning: " << warning << "\n";

    if (!to_file) {
        StreamByteFile stream(out);
        TextOutput text(stream);
        error = exporter.write(text);
        const bool written = text.finish();
        if (!system_file->error().empty()) return fail(err, system_file->error());
        if (!error.empty()) return fail(err, error);
        if (!written) return fail(err, "cannot write to standard output");
        return 0;
    }
    // The CSV file is put in place only once it is whole.
    HostFileReplacement file(line.files[1]);
    if (!file.open(error)) return fail(err, error);
    TextOutput text(file);
    error = exporter.write(text);
    text.finish();
    if (!system_file->error().empty()) return fail(err, system_file->error());
    if (!error.empty()) return fail(err, error);
    if (!file.commit(error)) return fail(err, error);
    return 0;
}

}  // namespace data_tool

}  // namespace tavrin
