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

#include "memory_report.h"
#include "output/output_unit.h"
#include "output/report_writer.h"
#include "output/screen.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/graphics.h"
#include "platform/memory_platform.h"

namespace tavrin::fakes {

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

using FakeConsole = MemoryConsole;
using ReportToFile = testing::MemoryReport;

}  // namespace tavrin::fakes
