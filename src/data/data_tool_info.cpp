// tavrin-data info: what a system file holds, read case by case to count
// the cases.
#include <memory>

#include "data/data_tool.h"
#include "data/data_tool_internal.h"
#include "data/string_file.h"
#include "data/system_file.h"
#include "platform/host_files.h"

namespace tavrin {

using data_tool::header_failure;
using data_tool::printable;

namespace {

// What info shows of the system file in `file`: "" or why it cannot.
std::string describe(ByteFile& file, std::string_view source, std::string& text) {
    // The reader takes the header and then the cases from this one file, so the header must be
    // read first and the cases after it.
    SystemFileReader reader(file);
    SystemFileHeader h;
    const HeaderStatus status = reader.read_header(h);
    // On a header failure the reason goes back at once, and `text` is left as it was.
    if (status != HeaderStatus::ok) return header_failure(status, source);
    // The cases are read only to count them, with `c` reused for each one. read_case returning
    // false ends the count, and data_damaged below tells a damaged record apart from the end of
    // the data.
    CaseValues c;
    int cases = 0;
    while (reader.read_case(h, c)) ++cases;

    // For example, plural(1, "record", "records") gives "1 record" and plural(3, ...) gives "3
    // records".
    auto plural = [](int n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string out = "File:       " + std::string(source) + "\n";
    out += "Variables:  " + std::to_string(h.variables) + " (" + std::to_string(h.numeric_count) +
           " numeric, " + std::to_string(h.text_count) + " text)\n";
    out += "File kind:  " + std::to_string(h.kind) +
           (h.kind == 1 ? " (rectangular data)\n"
                        : " (not rectangular data: TAVRIN does not use the file)\n");
    // A value size of 8 bytes shows as 64-bit, and any other size shows as 32-bit.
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
        // The short form is shown only when parsing it and storing it back gives exactly the
        // stored name.
        if (!parse_column_name(shown, parsed, why) ||
            stored_name(parsed, is_text_name(name)) != name) {
            shown = quoted_cell(name);  // stored in some other way: all 12 characters
        }
        // A name that would push the line past 79 characters starts a new indented line. An
        // 11-character line holds only its label, so even an overlong first name stays beside
        // "Names:".
        if (line.size() + 1 + shown.size() > 79 && line.size() > 11) {
            out += line + "\n";
            line = "           ";
        }
        line += " " + shown;
    }
    out += line + "\n";
    // Where the names that --rename made came from.
    const char* label = "Renamed:    ";
    // Only the first pair carries the label, and later pairs get blanks of the same width. With no
    // pairs there is no Renamed line.
    for (const auto& [name, from] : renamed_headers(h.comments)) {
        out += label + quoted_cell(from) + " -> " + printable(name) + "\n";
        label = "            ";
    }
    // `text` is set only when the whole description was built.
    text = std::move(out);
    return {};
}

}  // namespace

std::string describe_system_file(std::string_view system_file, std::string_view source,
                                 std::string& text) {
    StringByteFile file(system_file);
    return describe(file, source, text);
}

namespace data_tool {

int run_info(const CommandLine& line, std::ostream& out, std::ostream& err) {
    std::string error;
    const std::unique_ptr<HostInputFile> system_file = open_host_file(line.files[0], error);
    if (!system_file) return fail(err, error);
    std::string text;
    error = describe(*system_file, line.files[0], text);
    // The host file's read error is told before describe's message, since a failed read can be
    // what caused that message.
    if (!system_file->error().empty()) return fail(err, system_file->error());
    if (!error.empty()) return fail(err, error);
    out << text;
    // Flushing first lets a failed write to standard output end with status 1 rather than 0.
    out.flush();
    if (!out) return fail(err, "cannot write to standard output");
    return 0;
}

}  // namespace data_tool

}  // namespace tavrin
