// tavrin-data list: the cases of a system file as a table. The file is read
// twice: once for the widths of the columns and the number of cases (a
// damaged file gives no output), once to write the table line by line.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

#include "data/data_tool.h"
#include "data/data_tool_internal.h"
#include "data/string_file.h"
#include "data/system_file.h"
#include "platform/host_files.h"

namespace tavrin {

namespace {

using data_tool::printable;
using data_tool::TextOutput;

// Characters as a terminal shows them: UTF-8 continuation bytes take no place.
std::size_t display_width(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
    return n;
}

// A value as the table shows it: missing values (and values that are no
// numbers) as ".", texts without their trailing blanks.
void cell_text(const SystemFileHeader& header, const CaseValues& c, std::size_t j,
               std::string& cell) {
    cell.clear();
    const double v = c.values[j];
    if (is_text_name(header.names[j])) {
        cell = printable(data_tool::without_trailing_blanks(c.texts[j]));
    } else if (v == missing_value || !std::isfinite(v)) {
        cell = ".";
    } else {
        data_tool::append_value(cell, v);
    }
}

class CaseList final : public data_tool::SystemFileText {
public:
    CaseList(ByteFile& system_file, std::string_view source, long most_cases)
        : SystemFileText(system_file, source), most_cases_(most_cases) {}

    // The first reading also finds the widths of the columns.
    std::string check() override;
    std::string write(TextOutput& out) override;

private:
    long most_cases_;
    long cases_ = 0;
    long shown_ = 0;
    std::vector<std::size_t> widths_;
};

std::string CaseList::check() {
    SystemFileHeader header;
    std::string error = open_cases(header);
    if (!error.empty()) return error;
    const std::size_t n = header.names.size();
    widths_.assign(n, 0);
    for (std::size_t j = 0; j < n; ++j) {
        widths_[j] = display_width(printable(short_name(header.names[j])));
    }
    CaseValues c;
    std::string cell;
    for (cases_ = 0; reader_.read_case(header, c); ++cases_) {
        if (most_cases_ >= 0 && cases_ >= most_cases_) continue;
        for (std::size_t j = 0; j < n; ++j) {
            cell_text(header, c, j, cell);
            widths_[j] = std::max(widths_[j], display_width(cell));
        }
    }
    shown_ = most_cases_ < 0 ? cases_ : std::min(cases_, most_cases_);
    return end_of_cases(cases_);
}

std::string CaseList::write(TextOutput& out) {
    SystemFileHeader header;
    std::string error = open_cases(header);
    if (!error.empty()) return error;
    if (header.names.size() != widths_.size()) return changed_while_read();
    const std::size_t n = header.names.size();
    const std::size_t number_width = std::to_string(std::max<long>(shown_, 1)).size();
    // Numbers to the right of their column, texts to the left.
    auto add = [](std::string& line, const std::string& cell, std::size_t width, bool left) {
        const std::size_t pad = width - std::min(width, display_width(cell));
        line += "  ";
        if (!left) line.append(pad, ' ');
        line += cell;
        if (left) line.append(pad, ' ');
    };
    auto end_line = [&](std::string& line) {
        line.resize(data_tool::without_trailing_blanks(line).size());
        line += '\n';
        out.write(line);
    };
    std::string line(number_width, ' ');
    for (std::size_t j = 0; j < n; ++j) {
        add(line, printable(short_name(header.names[j])), widths_[j],
            is_text_name(header.names[j]));
    }
    end_line(line);
    CaseValues c;
    std::string cell;
    for (long i = 0; i < shown_; ++i) {
        if (!reader_.read_case(header, c)) {
            error = end_of_cases(i);
            return error.empty() ? changed_while_read() : error;
        }
        const std::string number = std::to_string(i + 1);
        line.assign(number_width - std::min(number_width, number.size()), ' ');
        line += number;
        for (std::size_t j = 0; j < n; ++j) {
            cell_text(header, c, j, cell);
            add(line, cell, widths_[j], is_text_name(header.names[j]));
        }
        end_line(line);
    }
    if (shown_ < cases_) {
        const long more = cases_ - shown_;
        out.write("(" + std::to_string(more) + (more == 1 ? " more case)\n" : " more cases)\n"));
    }
    return {};
}

}  // namespace

std::string list_cases(std::string_view system_file, std::string_view source, long most_cases,
                       std::string& text) {
    StringByteFile in(system_file);
    CaseList list(in, source, most_cases);
    return data_tool::text_in_memory(list, text);
}

namespace data_tool {

int run_list(const CommandLine& line, std::ostream& out, std::ostream& err) {
    long most_cases = -1;
    if (const std::string* n = line.value("--cases")) {
        const char* end = n->data() + n->size();
        const auto r = std::from_chars(n->data(), end, most_cases);
        if (n->empty() || r.ec != std::errc() || r.ptr != end || most_cases < 0) {
            return fail(err, "--cases takes a number of cases, 0 or more");
        }
    }
    std::string error;
    const std::unique_ptr<HostInputFile> system_file = open_host_file(line.files[0], error);
    if (!system_file) return fail(err, error);
    CaseList list(*system_file, line.files[0], most_cases);
    error = check_host_file(list, *system_file);
    if (!error.empty()) return fail(err, error);
    return text_to_stream(list, *system_file, out, err);
}

}  // namespace data_tool

}  // namespace tavrin
