// In-memory stand-ins for the host, shared by the plot tests: a console
// with scripted input, a report file in a string, and a display that keeps
// the last picture shown.
#pragma once

#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "output/output_unit.h"
#include "output/report_writer.h"
#include "output/screen.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/graphics.h"

namespace tavrin::fakes {

class FakeConsole final : public Console {
public:
    explicit FakeConsole(std::vector<std::string> input = {})
        : input_(input.begin(), input.end()) {}

    void write(std::string_view text) override { output_ += text; }
    void flush() override {}
    bool read_line(std::string& line, std::string_view, bool) override {
        ++reads_;
        if (input_.empty()) return false;
        line = input_.front();
        input_.pop_front();
        return true;
    }
    bool is_terminal() const override { return false; }

    const std::string& output() const { return output_; }
    int reads() const { return reads_; }

private:
    std::deque<std::string> input_;
    std::string output_;
    int reads_ = 0;
};

// A report file whose bytes land in a string owned by the test.
class StringFile final : public ByteFile {
public:
    explicit StringFile(std::string& bytes) : bytes_(bytes) {}
    std::size_t read(void*, std::size_t) override { return 0; }
    bool write(const void* data, std::size_t size) override {
        bytes_.append(static_cast<const char*>(data), size);
        return true;
    }
    bool rewind() override { return true; }
    bool flush() override { return true; }

private:
    std::string& bytes_;
};

// A display that is always there and remembers what it was asked to show.
class RecordingDisplay final : public GraphicsDisplay {
public:
    bool available() override { return true; }
    void show(const Raster& raster) override {
        shown = raster;
        showing = true;
        ++shows;
    }
    void hide() override { showing = false; }

    Raster shown;
    bool showing = false;
    int shows = 0;
};

// Splits text into lines at "\n" (a report file's "\r\n" included) and drops
// trailing blanks, so that screen text compares with what layouts write.
inline std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    auto finish = [&] {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t end = line.find_last_not_of(' ');
        line.erase(end == std::string::npos ? 0 : end + 1);
        lines.push_back(line);
        line.clear();
    };
    for (char c : text) {
        if (c == '\n') {
            finish();
        } else {
            line += c;
        }
    }
    if (!line.empty()) finish();
    return lines;
}

// A report writer whose output unit is a report file in `file_text`.
struct ReportToFile {
    explicit ReportToFile(std::vector<std::string> input = {})
        : console(std::move(input)), screen(console), report(screen, unit) {
        unit.use_file(std::make_unique<StringFile>(file_text));
    }

    FakeConsole console;
    Screen screen;
    OutputUnit unit;
    std::string file_text;
    ReportWriter report;
};

}  // namespace tavrin::fakes
