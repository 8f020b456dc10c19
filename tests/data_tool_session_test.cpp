// CSV files brought in with tavrin-data's import, as a whole session sees
// them: USE lists their variables with (5(3X, 12A1)), five stored names to
// a line, and procedures read their cases. The files R writes come back
// from export with every value as R wrote it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "data/csv.h"
#include "data/data_tool.h"
#include "session_harness.h"
#include "sysfile_harness.h"

namespace tavrin::testing {
namespace {

// The screen lines USE writes for these names: (5(3X, 12A1)), the first
// blank of each line taken as its carriage control.
std::vector<std::string> use_listing(const std::vector<std::string>& names) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < names.size(); i += 5) {
        std::string line;
        for (std::size_t j = i; j < names.size() && j < i + 5; ++j) {
            line += "   " + stored_name(names[j]);
        }
        lines.push_back(line.substr(1));
    }
    return lines;
}

std::string use_screen(const std::string& file, const std::vector<std::string>& names) {
    std::string screen = ">USE " + file + "\nVariables in MYSTAT/SYSTAT file are:\n\n";
    for (const std::string& line : use_listing(names)) screen += line + "\n";
    return screen;
}

TEST(DataToolSession, UseListsImportedExamples) {
    const struct {
        const char* csv;
        const char* file;
        std::vector<std::string> names;
    } cases[] = {
        {"iris.csv", "IRIS", {"SEPALLEN", "SEPALWID", "PETALLEN", "PETALWID", "SPECIES$"}},
        {"sixvars.csv", "SIXVARS", {"AGE", "WEIGHT", "CITY$", "X(1)", "HEIGHT_2", "Z"}},
        {"twogroup.csv", "TWOGROUP", {"GROUP", "X", "Y"}},
    };
    for (const auto& c : cases) {
        const std::string csv = read_file(std::string(TAVRIN_SOURCE_DIR "/examples/") + c.csv);
        std::string bytes;
        ImportSummary summary;
        ASSERT_TRUE(import_csv(csv, c.csv, {}, bytes, summary).empty()) << c.csv;
        SessionRun session;
        session.host.files.put(std::string(c.file) + ".SYS", bytes);
        EXPECT_EQ(session.transcript({"USE " + std::string(c.file)}),
                  use_screen(c.file, c.names) + ">\n")
            << c.csv;
    }
}

// Whether the screen shows the line, report lines being padded with blanks.
bool has_line(const std::string& screen, const std::string& line) {
    for (std::size_t at = 0; at < screen.size();) {
        std::size_t end = std::min(screen.find('\n', at), screen.size());
        std::string shown = screen.substr(at, end - at);
        shown.erase(shown.find_last_not_of(' ') + 1);
        if (shown == line) return true;
        at = end + 1;
    }
    return false;
}

std::vector<CsvRecord> records_of(const std::string& text) {
    std::vector<CsvRecord> records;
    std::vector<CsvProblem> problems;
    EXPECT_TRUE(parse_csv(text, find_delimiter(text), records, problems));
    EXPECT_TRUE(problems.empty());
    return records;
}

// Files as R's write.csv writes them with default arguments (row names
// first, under an empty header; names with dots; NA; factors as quoted
// texts), and a semicolon file with a byte-order mark, CR LF line ends and
// decimal commas as a spreadsheet writes it. Each imports (with --rename
// where its names need it), USE lists the names, a procedure reads the
// complete cases (R's complete.cases counts them: 111 of airquality's 153
// have Ozone, Solar.R and Wind), and export --rename-back gives back R's
// header and every value as R wrote it, NA as an empty field.
TEST(DataToolSession, FilesWrittenByRImportAnalyseAndComeBack) {
    const struct {
        const char* csv;
        bool rename;
        const char* file;
        std::vector<std::string> names;
        const char* command;
        const char* sample_size;  // a line of the report
    } cases[] = {
        {"faithful.csv",
         true,
         "FAITHFUL",
         {"ERUPTION", "WAITING"},
         "COMPARE ERUPTION WAITING",
         "     sample size      272"},
        {"airquality.csv",
         true,
         "AIRQUAL",
         {"OZONE", "SOLAR_R", "WIND", "TEMP", "MONTH", "DAY"},
         "PEARSON OZONE SOLAR_R WIND",
         "                              Sample Size =  111"},
        {"iris.csv",
         true,
         "IRIS",
         {"SEPAL_LE", "SEPAL_WI", "PETAL_LE", "PETAL_WI", "SPECIES$"},
         "PEARSON SEPAL_LE SEPAL_WI PETAL_LE",
         "                              Sample Size =  150"},
        {"mtcars.csv",
         true,
         "MTCARS",
         {"MPG", "CYL", "DISP", "HP", "DRAT", "WT", "QSEC", "VS", "AM", "GEAR", "CARB"},
         "PEARSON MPG DISP HP WT",
         "                              Sample Size =   32"},
        {"semicolon.csv",
         false,
         "SEMI",
         {"OZONE", "SOLAR", "WIND", "TEMP", "MONTH", "DAY"},
         "PEARSON OZONE SOLAR WIND",
         "                              Sample Size =    5"},
    };
    for (const auto& c : cases) {
        const std::string csv =
            read_file(std::string(TAVRIN_SOURCE_DIR "/tests/fixtures/r/") + c.csv);
        ImportOptions options;
        options.rename = c.rename;
        std::string bytes;
        ImportSummary summary;
        const std::vector<std::string> problems = import_csv(csv, c.csv, options, bytes, summary);
        ASSERT_TRUE(problems.empty()) << c.csv << ": " << problems[0];

        SessionRun session;
        session.host.files.put(std::string(c.file) + ".SYS", bytes);
        const std::string screen = session.transcript({"USE " + std::string(c.file), c.command});
        EXPECT_EQ(screen.substr(0, screen.find("\n>", 1) + 1), use_screen(c.file, c.names))
            << c.csv;
        EXPECT_TRUE(has_line(screen, c.sample_size)) << c.csv << "\n" << screen;

        std::string exported;
        std::vector<std::string> warnings;
        ASSERT_EQ(export_csv(bytes, c.file, exported, warnings, c.rename), "") << c.csv;
        EXPECT_TRUE(warnings.empty()) << c.csv;
        const std::vector<CsvRecord> written = records_of(csv);
        const std::vector<CsvRecord> back = records_of(exported);
        ASSERT_EQ(back.size(), written.size()) << c.csv;
        // R's row names are passed over on import.
        const std::size_t skip = written[0].fields[0].empty() ? 1 : 0;
        for (std::size_t i = 0; i < written.size(); ++i) {
            std::vector<std::string> want(written[i].fields.begin() + skip,
                                          written[i].fields.end());
            for (std::string& cell : want) {
                // Names as written come back upper-cased.
                if (i == 0 && !c.rename) {
                    for (char& ch : cell) ch = static_cast<char>(std::toupper(ch));
                }
                // A missing value comes back as R writes it.
                if (i > 0 && cell.empty()) cell = "NA";
                // A decimal comma comes back as a point.
                if (i > 0 && !c.rename) std::replace(cell.begin(), cell.end(), ',', '.');
            }
            EXPECT_EQ(back[i].fields, want) << c.csv << ", line " << written[i].line;
        }
    }
}

}  // namespace
}  // namespace tavrin::testing
