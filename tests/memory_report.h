// A report writer on an in-memory host, for the tests of anything that
// writes reports: the screen in a string, the output unit a report file.
#pragma once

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

    // The report file's bytes.
    std::string file() const { return files.get("REPORT.DAT"); }

    MemoryConsole console;
    MemoryFileSystem files;
    Screen screen{console};
    OutputUnit unit;
    ReportWriter report{screen, unit};
};

}  // namespace tavrin::testing
