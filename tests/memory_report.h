// A report writer on an in-memory host, for the tests of anything that
// writes reports: the screen in a string, the output unit a report file.
#pragma once

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "output/output_unit.h"
#include "output/report_writer.h"
#include "output/screen.h"
#include "platform/memory_platform.h"

namespace tavrin::testing {

struct MemoryReport {
    explicit MemoryReport(std::vector<std::string> input = {}, bool to_file = true)
        : console(std::move(input)) {
        if (to_file) unit.use_file(files.open_write("REPORT.DAT"));
    }

    // The report file's bytes, every line written so far included (as at
    // the end of a command).
    std::string file() {
        unit.flush();
        return files.get("REPORT.DAT");
    }

    MemoryConsole console;
    MemoryFileSystem files;
    Screen screen{console};
    OutputUnit unit;
    ReportWriter report{screen, unit};
};

// The values with `shift` added and then times 2^scale (both exact for
// values on a common binary grid), in reverse order when asked.
inline std::vector<double> transformed(const std::vector<double>& values, double shift, int scale,
                                       bool reverse = false) {
    std::vector<double> moved;
    moved.reserve(values.size());
    for (double v : values) moved.push_back(std::ldexp(v + shift, scale));
    if (reverse) std::reverse(moved.begin(), moved.end());
    return moved;
}

// The lines of a report file (CR LF ends) that hold any of the texts, each
// from that text on, with LF ends.
inline std::string lines_with(const std::string& file, std::initializer_list<const char*> texts) {
    std::string kept;
    std::size_t start = 0;
    for (std::size_t end; (end = file.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = file.substr(start, end - start);
        for (const char* t : texts) {
            if (line.find(t) != std::string::npos) {
                kept += line.substr(line.find(t)) + "\n";
                break;
            }
        }
    }
    return kept;
}

}  // namespace tavrin::testing
