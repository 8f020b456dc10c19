// The example CSV files, brought in with tavrin-data's import, as a whole
// session sees them: USE lists their variables with (5(3X, 12A1)), five
// stored names to a line.
#include <gtest/gtest.h>

#include "data/data_tool.h"
#include "session_harness.h"
#include "sysfile_harness.h"

namespace tavrin::testing {
namespace {

TEST(DataToolSession, UseListsImportedExamples) {
    const struct {
        const char* csv;
        const char* file;
        std::vector<std::string> listing;  // the screen lines after the heading
    } cases[] = {
        {"iris.csv",
         "IRIS",
         {"  SEPALLEN       SEPALWID       PETALLEN       PETALWID        SPECIES$   "}},
        {"sixvars.csv",
         "SIXVARS",
         {"       AGE         WEIGHT           CITY$             X(1)    HEIGHT_2    ",
          "         Z    "}},
        {"twogroup.csv", "TWOGROUP", {"     GROUP              X              Y    "}},
    };
    for (const auto& c : cases) {
        const std::string csv = read_file(std::string(TAVRIN_SOURCE_DIR "/examples/") + c.csv);
        std::string bytes;
        ImportSummary summary;
        ASSERT_EQ(import_csv(csv, c.csv, bytes, summary), "") << c.csv;
        SessionRun session;
        session.host.files.put(std::string(c.file) + ".SYS", bytes);
        std::string expected =
            ">USE " + std::string(c.file) + "\nVariables in MYSTAT/SYSTAT file are:\n\n";
        for (const std::string& line : c.listing) expected += line + "\n";
        EXPECT_EQ(session.transcript({"USE " + std::string(c.file)}), expected + ">\n") << c.csv;
    }
}

}  // namespace
}  // namespace tavrin::testing
