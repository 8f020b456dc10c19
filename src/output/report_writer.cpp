#include "output/report_writer.h"

namespace tavrin {

void ReportWriter::compose(const Layout& layout, const Items& items) {
    layout.compose(items, composed_);
    // A line of no more bytes than columns needs no cutting.
    const std::string_view line =
        composed_.lines.empty() ? std::string_view() : std::string_view(composed_.lines.front());
    buffer_.assign(line.size() <= width ? line : text_prefix(line, width));
    buffer_.append(width - text_length(buffer_), ' ');
}

// Each device receives exactly what composing (' ') `count` times gives.
void ReportWriter::empty_lines(int count, bool to_screen) {
    empty_.open = false;
    empty_.lines.resize(static_cast<std::size_t>(count > 0 ? count : 0));
    for (std::string& l : empty_.lines) l.assign(1, ' ');
    if (to_screen) {
        screen_.write(empty_);
    } else {
        unit_.write(empty_);
    }
}

// The whole 80 columns to the screen, as (A80) gives them; to the report file
// or printer without trailing blanks, as (A) gives them, and an empty line as
// (' ').
void ReportWriter::send_buffer(bool to_screen) {
    line_.open = false;
    line_.lines.resize(1);
    if (to_screen) {
        line_.lines[0].assign(buffer_);
        screen_.write(line_);
        return;
    }
    std::size_t end = buffer_.find_last_not_of(' ');
    if (end == std::string::npos) {
        line_.lines[0].assign(1, ' ');
    } else {
        line_.lines[0].assign(buffer_, 0, end + 1);
    }
    unit_.write(line_);
}

void ReportWriter::emit(int before, int after) {
    if (screen_.interrupted()) return;
    if (before != -1) {
        empty_lines(before, true);
        send_buffer(true);
    }
    empty_lines(after, true);
    if (!unit_.is_screen()) {
        if (before != -1) {
            empty_lines(before, false);
            send_buffer(false);
        }
        empty_lines(after, false);
    }
}

}  // namespace tavrin
