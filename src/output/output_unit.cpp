#include "output/output_unit.h"

#include <cctype>
#include <string>

#include "output/screen.h"

namespace tavrin {

namespace {

// What a report file is handed at a time: a listing of a million lines is
// written in some thousand pieces rather than line by line.
constexpr std::size_t report_piece = 64 * 1024;

}  // namespace

void OutputUnit::write(const Composition& lines) {
    std::string& text = device_text_;
    text.clear();
    if (file_) {
        for (std::size_t i = 0; i < lines.lines.size(); ++i) {
            pending_ += lines.lines[i];
            if (!(lines.open && i + 1 == lines.lines.size())) pending_ += "\r\n";
        }
        if (pending_.size() >= report_piece) write_pending();
    } else if (printer_) {
        printer_control_.render(lines, text);
        if (!printer_->write(text) || !printer_->flush()) fail_printer();
    }
}

// The lines are handed to the file in writes that each stay within one of
// its pages of 4 KB where they can: the host copies a write page by page
// and, when the process is killed, may stop between two pages, but never
// inside one. So a killed session leaves whole lines, as it did when each
// line was written by itself; a line that crosses a page boundary is still
// written by itself.
void OutputUnit::write_pending() {
    if (!file_ || pending_.empty()) return;
    constexpr std::size_t page = 4096;
    auto line_end = [this](std::size_t from) {
        const std::size_t end = pending_.find("\r\n", from);
        return end == std::string::npos ? pending_.size() : end + 2;
    };
    bool written = true;
    for (std::size_t at = 0; written && at < pending_.size();) {
        const std::size_t room = page - file_bytes_ % page;
        std::size_t end = line_end(at);
        for (std::size_t next = end;
             end < pending_.size() && (next = line_end(end)) - at <= room;) {
            end = next;
        }
        const std::string_view piece = std::string_view(pending_).substr(at, end - at);
        written = file_->write(piece.data(), piece.size()) && file_->flush();
        if (written) {
            file_bytes_ += piece.size();
            at = end;
            continue;
        }
        // A full disk: the lines of the piece that fit are kept, each whole,
        // and no part of the line that does not.
        file_->cut_back(file_bytes_);
        for (std::size_t line = at; line < end;) {
            const std::size_t next = line_end(line);
            if (!file_->write(pending_.data() + line, next - line) || !file_->flush()) {
                file_->cut_back(file_bytes_);
                break;
            }
            file_bytes_ += next - line;
            line = next;
        }
    }
    pending_.clear();
    if (!written) {
        static const Layout failed(
            "(' The report file could not be written and has been closed.')");
        fail(failed);
    }
}

void OutputUnit::flush() {
    write_pending();
}

// The printer command has ended with an error, could not take the lines, or
// stopped taking them: the printer is given up, and reports go on on the
// screen.
void OutputUnit::fail_printer() {
    static const Layout failed("(' The printer could not be written and has been closed.')");
    fail(failed);
}

void OutputUnit::fail(const Layout& message) {
    ever_failed_ = true;
    file_.reset();
    printer_.reset();
    if (failures_ != nullptr) failures_->write(message);
}

void OutputUnit::write(const Layout& layout, const Items& items) {
    if (is_screen()) return;
    layout.compose(items, composed_);
    write(composed_);
}

void OutputUnit::use_file(std::unique_ptr<ByteFile> file) {
    close();
    file_ = std::move(file);
    file_bytes_ = 0;
    pending_.clear();
}

void OutputUnit::use_printer(std::unique_ptr<TextSink> printer) {
    close();
    printer_ = std::move(printer);
    printer_control_ = CarriageControl();
}

void OutputUnit::close() {
    write_pending();
    if (file_) file_->flush();
    file_.reset();
    if (printer_ &&
        (!printer_->write(printer_control_.finish()) || !printer_->flush() || !printer_->close())) {
        fail_printer();
    }
    printer_.reset();
}

namespace {

// Y, N, YES or NO (NO starts a command word too), in any case, with blanks
// around, or a blank line, after which the question is asked again.
bool is_yes_no_or_blank(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return true;
    std::string word(line.substr(first, line.find_last_not_of(" \t\r") + 1 - first));
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return word == "Y" || word == "N" || word == "YES" || word == "NO";
}

}  // namespace

Reply ask_overwrite(Screen& screen) {
    static const Layout question(
        "(' File already exists.', /, ' Do you want to write over it?  (Y or N):  ', \\)");
    for (;;) {
        screen.write(question);
        std::string answer;
        if (screen.read_answer(answer, is_yes_no_or_blank) != Screen::Answer::given) {
            return Reply::none;
        }
        const std::size_t first = answer.find_first_not_of(" \t");
        char c = first == std::string::npos ? ' ' : answer[first];
        if (c == 'Y' || c == 'y') return Reply::yes;
        if (c == 'N' || c == 'n') return Reply::no;
    }
}

bool route_output(std::string_view argument, bool command_file_active, OutputUnit& unit,
                  Screen& screen, FileSystem& files) {
    static const Layout problem("(' Problem with output filename.')");
    unit.close();
    if (!argument.empty() && argument[0] == '*') return true;
    if (argument == "@") {
        if (auto printer = files.open_printer()) {
            unit.use_printer(std::move(printer));
            return true;
        }
        screen.write(problem);
        return false;
    }
    const std::string name = std::string(argument) + ".DAT";
    const NewFile decision = may_replace(name, command_file_active, files, screen, problem);
    if (decision != NewFile::write) return decision == NewFile::keep;
    auto file = files.open_write(name);
    if (!file) {
        screen.write(problem);
        return false;
    }
    unit.use_file(std::move(file));
    return true;
}

NewFile may_replace(const std::string& name, bool command_file_active, FileSystem& files,
                    Screen& screen, const Layout& problem) {
    static const Layout no_answer("(' No answer given: ', A, ' will be written over.')");
    Existence existence = files.exists(name);
    if (existence == Existence::invalid_name) {
        screen.write(problem);
        return NewFile::refused;
    }
    if (existence == Existence::absent || command_file_active) return NewFile::write;
    switch (ask_overwrite(screen)) {
        case Reply::yes:
            return NewFile::write;
        case Reply::no:
            return NewFile::keep;
        case Reply::none:
            break;
    }
    // At a terminal the user is there to answer; Ctrl-D replaces nothing.
    if (screen.keyboard_is_terminal()) return NewFile::keep;
    screen.write(no_answer, {name});
    return NewFile::write;
}

}  // namespace tavrin
