// NORMAL and DIP from the command to the report, on the example iris file
// (made from its CSV file by tavrin-data).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "session_harness.h"

namespace tavrin::testing {
namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ProceduresOnIris, EveryNumericVariableIsReportedWithoutAList) {
    std::string iris = read_file(TAVRIN_SOURCE_DIR "/examples/IRIS.SYS");
    ASSERT_FALSE(iris.empty());
    SessionRun session;
    session.host.files.put("IRIS.SYS", iris);
    std::string shown = session.transcript({"USE IRIS", "OUTPUT R", "NORMAL", "DIP"});
    std::string report = session.host.files.get("R.DAT");
    // The species, a text variable, is not among them.
    EXPECT_EQ(report.find("SPECIES$"), std::string::npos);
    for (const char* name : {"SEPALLEN", "SEPALWID", "PETALLEN", "PETALWID"}) {
        std::string stored = name;
        stored.resize(12, ' ');
        // Both NORMAL tables and the DIP line, on the screen and in the file.
        for (const std::string& text : {shown, report}) {
            std::size_t first = text.find(stored + " 150      .");
            ASSERT_NE(first, std::string::npos) << name;
            EXPECT_NE(text.find(stored + " 150    ", first + 1), std::string::npos) << name;
            EXPECT_NE(text.find(stored + " Sample size = 150   Dip statistic =  ."),
                      std::string::npos)
                << name;
        }
    }
}

}  // namespace
}  // namespace tavrin::testing
