#include "output/report_writer.h"

namespace tavrin {

void ReportWriter::compose(const Layout& layout, const Items& items) {
    Composition c = layout.compose(items);
    buffer_.assign(c.lines.empty() ? std::string_view() : text_prefix(c.lines.front(), width));
    buffer_.append(width - text_length(buffer_), ' ');
}

void ReportWriter::emit(int before, int after) {
    static const Layout empty_line("(' ')");
    static const Layout whole_line("(A80)");
    static const Layout trimmed_line("(A)");
    Composition empty = empty_line.compose();
    auto repeat = [](Composition one, int times) {
        Composition all;
        for (int i = 0; i < times; ++i) all.lines.push_back(one.lines.front());
        return all;
    };
    if (before != -1) {
        screen_.write(repeat(empty, before));
        screen_.write(whole_line, {buffer_});
    }
    screen_.write(repeat(empty, after));
    if (!unit_.is_screen()) {
        if (before != -1) {
            unit_.write(repeat(empty, before));
            std::size_t end = buffer_.find_last_not_of(' ');
            if (end == std::string::npos) {
                unit_.write(empty);
            } else {
                unit_.write(trimmed_line, {buffer_.substr(0, end + 1)});
            }
        }
        unit_.write(repeat(empty, after));
    }
}

}  // namespace tavrin
