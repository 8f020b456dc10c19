// tavrin-data: names from CSV headers, CSV to system file and back, info,
// and the command line with real files, where a failure must leave no file.
#include "data/data_tool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "data/string_file.h"
#include "data/system_file.h"
#include "sysfile_harness.h"

namespace tavrin {
namespace {

using testing::Cell;
using testing::Missing;
using testing::ScratchDir;

// The stored name puts the stem's last character in column 8; a subscript
// follows it, or "$" for a text variable.
TEST(DataToolNames, HeadersThatAreNames) {
    const struct {
        const char* header;
        bool text;
        const char* stored;
    } cases[] = {
        {"AGE", false, "     AGE    "},      {"  age\t", false, "     AGE    "},
        {"Sepal_L", false, " SEPAL_L    "},  {"ABCDEFGH", false, "ABCDEFGH    "},
        {"A1_2", false, "    A1_2    "},     {"x(1)", false, "       X(1) "},
        {"X(0)", false, "       X(0) "},     {"ABCDEFGH(99)", false, "ABCDEFGH(99)"},
        {"city$", true, "    CITY$   "},     {"CITY", true, "    CITY$   "},
        {"ABCDEFGH$", true, "ABCDEFGH$   "},
    };
    for (const auto& c : cases) {
        ColumnName name;
        std::string why;
        ASSERT_TRUE(parse_column_name(c.header, name, why)) << c.header << ": " << why;
        EXPECT_EQ(stored_name(name, c.text), c.stored) << c.header;
    }
}

TEST(DataToolNames, HeadersThatAreNot) {
    const std::string letters = "a name holds only the letters A-Z, the digits 0-9 and \"_\"";
    const std::string subscript =
        "a subscript is one or two digits in parentheses, as in X(1) or X(12), without a "
        "leading zero";
    const struct {
        const char* header;
        std::string why;
    } cases[] = {
        {"", "a name is needed"},
        {"  ", "a name is needed"},
        {"$", "a name is needed"},
        {"1X", "a name starts with a letter"},
        {"_X", "a name starts with a letter"},
        {"(1)", "a name starts with a letter"},
        {"ABCDEFGHI", "a name has at most 8 characters (before a subscript)"},
        {"ABCDEFGHI(1)", "a name has at most 8 characters (before a subscript)"},
        {"Sepal Length", letters},
        {"X-Y", letters},
        {"A$B", letters},
        {"\xC3\xA9T\xC3\xA9", "a name starts with a letter"},
        {"\xC3\x89", "a name starts with a letter"},
        {"X(01)", subscript},
        {"X(100)", subscript},
        {"X()", subscript},
        {"X(A)", subscript},
        {"X(1", subscript},
        {"X(1)(2)", subscript},
    };
    for (const auto& c : cases) {
        ColumnName name;
        std::string why;
        EXPECT_FALSE(parse_column_name(c.header, name, why)) << c.header;
        EXPECT_EQ(why, c.why) << c.header;
    }
}

std::string comments_line(const std::string& csv_name) {
    return "Made by tavrin-data from " + csv_name;
}

// What import makes, as the conformance suite's own reader sees it.
TEST(DataToolImport, FilesReadBackByTheConformanceReader) {
    TAVRIN_NEEDS_CONFORMANCE_SUITE();
    const std::string s = "\xC3\xA9";  // a two-byte UTF-8 character
    const struct {
        const char* what;
        std::string csv;
        testing::ExpectedSystemFile want;
        int cut_texts;
    } cases[] = {
        {"numbers, missing values, texts",
         "x,Y(1),city,z(12)\n"
         "1.5,+2,Reno,NA\n"
         " -.5 ,1e3,\"Carson City, NV\",\n"
         "NA,1E-2,,7.\n"
         "\" NA \",-1.0E36, Elko , 0.25e+1 \n",
         {{"X", "Y(1)", "CITY$", "Z(12)"},
          {{1.5, 2.0, std::string("Reno"), Missing{}},
           {-0.5, 1000.0, std::string("Carson City,"), Missing{}},
           {Missing{}, 0.01, std::string(""), 7.0},
           {Missing{}, Missing{}, std::string(" Elko"), 2.5}},
          8},
         1},
        {"a \"$\" keeps numbers as text; one word makes a column text",
         "ZIP$,code,n\n"
         "89501,12,1\n"
         "02134,x,\n",
         {{"ZIP$", "CODE$", "N"},
          {{std::string("89501"), std::string("12"), 1.0},
           {std::string("02134"), std::string("x"), Missing{}}},
          8},
         0},
        {"a column of empty cells is numeric",
         "A,B\r\n,1\r\nNA,2\r\n",
         {{"A", "B"}, {{Missing{}, 1.0}, {Missing{}, 2.0}}, 8},
         0},
        {"texts are cut without splitting a character",
         "T\n" + std::string(11, 'a') + s + "\n" + std::string(10, 'a') + s + "b\n" +
             std::string(13, 'b') + "\n",
         {{"T$"}, {{std::string(11, 'a')}, {std::string(10, 'a') + s}, {std::string(12, 'b')}}, 8},
         3},
    };
    for (const auto& c : cases) {
        std::string bytes;
        ImportSummary summary;
        ASSERT_EQ(import_csv(c.csv, "dir/in.csv", bytes, summary), "") << c.what;
        EXPECT_EQ(summary.variables, static_cast<int>(c.want.names.size())) << c.what;
        EXPECT_EQ(summary.cases, static_cast<int>(c.want.rows.size())) << c.what;
        EXPECT_EQ(summary.cut_texts, c.cut_texts) << c.what;
        ScratchDir dir;
        testing::write_file(dir.path("OUT.SYS"), bytes);
        testing::ExpectedSystemFile want = c.want;
        want.comments = std::vector<std::string>{comments_line("in.csv"), "$"};
        EXPECT_EQ(testing::conformance_reader_disagreement(dir.path("OUT.SYS"), want), "")
            << c.what;
    }
}

// CSV written in the form export uses comes back byte for byte; other CSV
// comes back in that form.
TEST(DataToolExport, RoundTripsThroughASystemFile) {
    const struct {
        const char* what;
        std::string csv;
        std::string exported;
    } cases[] = {
        {"canonical",
         "X,Y(1),CITY$\n1.5,-2,Reno\n,3,\n0.1,1e+20,\"a,b\"\n-0,5e-324,\"say \"\"x\"\"\"\n", ""},
        {"iris rows", "SEPALLEN,SEPALWID,SPECIES$\n5.1,3.5,setosa\n7,3.2,versicolor\n", ""},
        {"other spellings", "x , y\r\n5.10,NA\r\n\r\n1E2, 3 \r\n", "X,Y\n5.1,\n100,3\n"},
        {"texts lose trailing blanks, keep leading ones", "T\n\"  a  \"\nb   \n",
         "T$\n\"  a\"\nb\n"},
        {"the missing-value code itself", "M\n-1e36\n-1.0E+36\n1\n", "M\n\"\"\n\"\"\n1\n"},
        {"one column of empty texts", "T$\n\"\"\n\"\"\n", ""},
        {"one column: an empty line is a missing value", "\n\nX\n1\n\n3\n\n",
         "X\n1\n\"\"\n3\n\"\"\n"},
    };
    for (const auto& c : cases) {
        std::string bytes;
        ImportSummary summary;
        ASSERT_EQ(import_csv(c.csv, "in.csv", bytes, summary), "") << c.what;
        std::string csv;
        std::vector<std::string> warnings;
        ASSERT_EQ(export_csv(bytes, "OUT.SYS", csv, warnings), "") << c.what;
        EXPECT_EQ(csv, c.exported.empty() ? c.csv : c.exported) << c.what;
        EXPECT_TRUE(warnings.empty()) << c.what;
    }
}

// Export then import gives the numbers TAVRIN computes on: 32-bit values as
// their 64-bit widening, and values that are no numbers as missing values,
// with a warning for each variable that had some.
TEST(DataToolExport, ImportOfTheExportReadsTheSameNumbers) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<double>> rows = {
        {0.1, 1.0 / 3.0, nan}, {-1.0e36, 3.0e38, -inf}, {1.0e-30, nan, inf}, {-2.5, 7.0, 1.0}};
    const std::vector<std::string> names = {"       A    ", "       B    ", "       C    "};
    for (int value_bytes : {4, 8}) {
        std::string original;
        SystemFileWriter writer(std::make_unique<StringByteFile>(&original), names,
                                {value_bytes, {}});
        for (const auto& row : rows) writer.write_case({row, {}});
        ASSERT_TRUE(writer.close());
        std::string csv, again;
        std::vector<std::string> warnings;
        ASSERT_EQ(export_csv(original, "IN.SYS", csv, warnings), "");
        EXPECT_EQ(warnings, (std::vector<std::string>{
                                "variable B has 1 value that is not a number (NaN or infinite), "
                                "written as missing",
                                "variable C has 3 values that are not a number (NaN or infinite), "
                                "written as missing"}))
            << value_bytes;
        ImportSummary summary;
        ASSERT_EQ(import_csv(csv, "in.csv", again, summary), "") << csv;
        SystemFileReader before(std::make_unique<StringByteFile>(original));
        SystemFileReader after(std::make_unique<StringByteFile>(again));
        SystemFileHeader hb, ha;
        ASSERT_EQ(before.read_header(hb), HeaderStatus::ok);
        ASSERT_EQ(after.read_header(ha), HeaderStatus::ok);
        CaseValues b, a;
        while (before.read_case(hb, b)) {
            ASSERT_TRUE(after.read_case(ha, a));
            for (std::size_t j = 0; j < names.size(); ++j) {
                const double want = std::isfinite(b.values[j]) ? b.values[j] : missing_value;
                EXPECT_EQ(a.values[j], want) << value_bytes << " bytes, " << csv;
            }
        }
        EXPECT_FALSE(after.read_case(ha, a));
    }
}

// The example iris file: four numeric variables and the species as text.
TEST(DataToolInfo, DescribesTheIrisFile) {
    const std::string iris = testing::read_file(TAVRIN_SOURCE_DIR "/examples/IRIS.SYS");
    std::string text;
    ASSERT_EQ(describe_system_file(iris, "IRIS.SYS", text), "");
    EXPECT_EQ(text,
              "File:       IRIS.SYS\n"
              "Variables:  5 (4 numeric, 1 text)\n"
              "File kind:  1 (rectangular data)\n"
              "Values:     64-bit reals (value type 2)\n"
              "Comments:   2 records\n"
              "Cases:      150\n"
              "Names:      SEPALLEN SEPALWID PETALLEN PETALWID SPECIES$\n");
}

// Files made here from the format's rules: other kinds, widths and names.
TEST(DataToolInfo, DescribesOtherFiles) {
    auto record = [](const std::string& r) {
        const char n = static_cast<char>(r.size());
        return n + r + n;
    };
    auto triple = [](int a, int b, int c) {
        return std::string{static_cast<char>(a), '\0', static_cast<char>(b), '\0',
                           static_cast<char>(c), '\0'};
    };
    const std::string x = "       X    ", odd = "  ODD NAME  ", text = "    CITY$   ";
    const std::string four(4, '\0');
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;  // lines 2 to 7
    } cases[] = {
        {"32-bit, no comments, one damaged case",
         "K" + record(triple(3, 1, 1)) + record(x) + record(odd) + record(text) +
             record(four + four + std::string(12, 'c')) + record(four) + "\x82",
         {"Variables:  3 (2 numeric, 1 text)", "File kind:  1 (rectangular data)",
          "Values:     32-bit reals (value type 1)", "Comments:   none",
          "Cases:      1, then a damaged case record", "Names:      X \"  ODD NAME  \" CITY$"}},
        {"another kind",
         "K" + record(triple(30, 0, 0)) + record(std::string(72, 'a')) +
             record("$" + std::string(71, ' ')) + record(triple(1, 3, 2)) + record(x) + "\x82",
         {"Variables:  1 (1 numeric, 0 text)",
          "File kind:  3 (not rectangular data: TAVRIN does not use the file)",
          "Values:     64-bit reals (value type 2)", "Comments:   2 records", "Cases:      0",
          "Names:      X"}},
    };
    for (const auto& c : cases) {
        std::string got;
        ASSERT_EQ(describe_system_file(c.bytes, "F.SYS", got), "") << c.what;
        std::string want = "File:       F.SYS\n";
        for (const std::string& line : c.lines) want += line + "\n";
        EXPECT_EQ(got, want) << c.what;
    }
}

// Names enough to wrap the list: the lines stay within 79 characters.
TEST(DataToolInfo, LongNameListsWrap) {
    std::string csv;
    for (int i = 0; i < 256; ++i) csv += (i ? "," : "") + std::string("VAR_") + std::to_string(i);
    csv += "\n" + std::string(255, ',') + "\n";
    std::string bytes, text;
    ImportSummary summary;
    ASSERT_EQ(import_csv(csv, "wide.csv", bytes, summary), "");
    ASSERT_EQ(describe_system_file(bytes, "WIDE.SYS", text), "");
    std::istringstream lines(text);
    std::string line, names;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), 79u) << line;
        if (line.rfind("Names:", 0) == 0 || line.rfind("     ", 0) == 0) names += line.substr(11);
    }
    std::string expected;
    for (int i = 0; i < 256; ++i) expected += " VAR_" + std::to_string(i);
    EXPECT_EQ(names, expected);
}

struct ToolRun {
    int status;
    std::string out, err;
};

ToolRun run_tool(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int status = run_data_tool(args, out, err);
    return {status, out.str(), err.str()};
}

// A CSV file that cannot become a system file: exit status 1, the message,
// and no new file beside it; an older file of the output's name stays.
TEST(DataToolCommandLine, BadCsvLeavesNoFile) {
    std::string wide;
    for (int i = 0; i < 300; ++i) wide += (i ? "," : "") + std::string("V") + std::to_string(i);
    const struct {
        const char* what;
        std::string csv;
        std::string message;  // after "tavrin-data: PATH"
    } cases[] = {
        {"ragged row", "A,B\n1,2\n3\n4,5\n", ", line 3: 1 field where the header has 2"},
        {"long row", "A,B\n1,2,3\n", ", line 2: 3 fields where the header has 2"},
        {"bad name", "AGE,Sepal Length\n1,2\n",
         ", column 2 (\"Sepal Length\"): a name holds only the letters A-Z, the digits 0-9 and "
         "\"_\""},
        {"name too long", "PETALLENGTH\n1\n",
         ", column 1 (\"PETALLENGTH\"): a name has at most 8 characters (before a subscript)"},
        {"no name", "A,,C\n1,2,3\n", ", column 2 (\"\"): a name is needed"},
        {"300 columns", wide + "\n" + std::string(299, ',') + "\n",
         " has 300 columns; a system file holds at most 256 variables"},
        {"unterminated quote", "A,B\n1,\"2\n3,4\n", ", line 2: a quoted field is not closed"},
        {"empty file", "", " is empty: a header row of names is needed"},
        {"only empty lines", "\n\r\n", " is empty: a header row of names is needed"},
        {"header only", "A,B\n", " has a header row but no rows of data"},
        {"same name twice", "a,B,A\n1,2,3\n", ": columns 1 and 3 have the same name, A"},
        {"text with a subscript", "X(1)\n1\nabc\n",
         ", column 1 (\"X(1)\") holds text (\"abc\" on line 3), and a text variable's name has no "
         "subscript"},
        {"\"$\" with a subscript", "X(1)$\n1\n",
         ", column 1 (\"X(1)$\") is a text column, and a text variable's name has no subscript"},
        {"number out of range", "A\n1\n1e999\n",
         ", line 3, column 1: 1e999 is beyond the range of 64-bit reals"},
        {"number that would be zero", "A\n1\n-1e-400\n",
         ", line 3, column 1: -1e-400 is beyond the range of 64-bit reals"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        const std::string in = dir.path("in.csv");
        testing::write_file(in, c.csv);
        testing::write_file(dir.path("OLD.SYS"), "old");
        for (const char* out : {"NEW.SYS", "OLD.SYS"}) {
            ToolRun r = run_tool({"import", in, dir.path(out)});
            EXPECT_EQ(r.status, 1) << c.what;
            EXPECT_EQ(r.err, "tavrin-data: " + in + c.message + "\n") << c.what;
            EXPECT_EQ(r.out, "") << c.what;
            EXPECT_EQ(dir.files(), (std::vector<std::string>{"OLD.SYS", "in.csv"})) << c.what;
            EXPECT_EQ(testing::read_file(dir.path("OLD.SYS")), "old") << c.what;
        }
    }
}

// CSV file to system file to CSV file through the command line.
TEST(DataToolCommandLine, ImportExportInfo) {
    ScratchDir dir;
    const std::string csv = "WEIGHT,HEIGHT,NAME$\n61.5,172,Ann\n,180,\"Bo, Jr.\"\n";
    testing::write_file(dir.path("people.csv"), csv);
    testing::write_file(dir.path("PEOPLE.SYS"), "an older file, replaced");

    ToolRun import = run_tool({"import", dir.path("people.csv"), dir.path("PEOPLE.SYS")});
    EXPECT_EQ(import.status, 0) << import.err;
    EXPECT_EQ(import.out, "Wrote " + dir.path("PEOPLE.SYS") + ": 3 variables (1 text), 2 cases.\n");
    EXPECT_EQ(import.err, "");
    EXPECT_EQ(testing::conformance_reader_disagreement(
                  dir.path("PEOPLE.SYS"),
                  {{"WEIGHT", "HEIGHT", "NAME$"},
                   {{61.5, 172.0, std::string("Ann")}, {Missing{}, 180.0, std::string("Bo, Jr.")}},
                   8,
                   std::vector<std::string>{comments_line("people.csv"), "$"}}),
              "");

    ToolRun to_stdout = run_tool({"export", dir.path("PEOPLE.SYS")});
    EXPECT_EQ(to_stdout.status, 0) << to_stdout.err;
    EXPECT_EQ(to_stdout.out, csv);
    EXPECT_EQ(run_tool({"export", dir.path("PEOPLE.SYS"), "-"}).out, csv);

    ToolRun to_file = run_tool({"export", dir.path("PEOPLE.SYS"), dir.path("back.csv")});
    EXPECT_EQ(to_file.status, 0) << to_file.err;
    EXPECT_EQ(to_file.out, "");
    EXPECT_EQ(testing::read_file(dir.path("back.csv")), csv);

    ToolRun info = run_tool({"info", dir.path("PEOPLE.SYS")});
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("Variables:  3 (2 numeric, 1 text)\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Comments:   2 records\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Cases:      2\n"), std::string::npos) << info.out;

    EXPECT_EQ(dir.files(), (std::vector<std::string>{"PEOPLE.SYS", "back.csv", "people.csv"}));
    // Made like any new file, not with a temporary file's narrow permissions.
    struct stat made {
    }, plain{};
    ASSERT_EQ(stat(dir.path("PEOPLE.SYS").c_str(), &made), 0);
    ASSERT_EQ(stat(dir.path("people.csv").c_str(), &plain), 0);
    EXPECT_EQ(made.st_mode, plain.st_mode);
}

TEST(DataToolCommandLine, Failures) {
    ScratchDir dir;
    testing::write_file(dir.path("a.csv"), "A\n1\n");
    testing::write_file(dir.path("BAD.SYS"), "K\x06");
    testing::write_file(dir.path("WIDE.SYS"), std::string("K\x06\x01\x01\x01\x00\x02\x00\x06", 9));
    // The last case record is cut short: export writes nothing at all.
    testing::write_file(dir.path("CUT.SYS"), std::string("K\x06\x01\x00\x01\x00\x02\x00\x06"
                                                         "\x0C       X    \x0C"
                                                         "\x08\x00\x00\x00\x00\x00\x00\xF0\x3F\x08"
                                                         "\x08\x00\x00",
                                                         36));
    ASSERT_EQ(mkdir(dir.path("DIR.SYS").c_str(), 0755), 0);
    const std::string missing = dir.path("none.csv");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, "a command is needed: import, export or info (see --help)"},
        {{"convert", "a", "b"},
         "unknown command \"convert\"; the commands are import, export and info (see --help)"},
        {{"import", dir.path("a.csv")},
         "import needs IN.csv and OUT.SYS (see tavrin-data import --help)"},
        {{"export"}, "export needs IN.SYS and, if wanted, OUT.csv (see tavrin-data export --help)"},
        {{"info", "a", "b"}, "info needs IN.SYS (see tavrin-data info --help)"},
        {{"import", dir.path("a.csv"), dir.path("A.DAT")},
         "the output file \"" + dir.path("A.DAT") +
             "\" must end in .SYS, the extension USE looks for"},
        {{"import", missing, dir.path("A.SYS")},
         "cannot read " + missing + ": No such file or directory"},
        {{"info", dir.path("DIR.SYS")}, "cannot read " + dir.path("DIR.SYS") + ": Is a directory"},
        {{"import", dir.path("a.csv"), dir.path("DIR.SYS")},
         "cannot write " + dir.path("DIR.SYS") + ": Is a directory"},
        {{"import", dir.path("a.csv"), dir.path("no/such/A.SYS")},
         "cannot write " + dir.path("no/such/A.SYS") + ": No such file or directory"},
        {{"info", dir.path("BAD.SYS")},
         dir.path("BAD.SYS") + " is not a system file, or its header is damaged"},
        {{"export", dir.path("WIDE.SYS")},
         dir.path("WIDE.SYS") + " declares more than 256 variables"},
        {{"export", dir.path("CUT.SYS"), dir.path("cut.csv")},
         dir.path("CUT.SYS") + " is damaged after case 1"},
        {{"export", dir.path("CUT.SYS")}, dir.path("CUT.SYS") + " is damaged after case 1"},
    };
    for (const auto& c : cases) {
        ToolRun r = run_tool(c.args);
        const std::string what = c.args.empty() ? "no arguments" : c.args[0];
        EXPECT_EQ(r.status, 1) << what;
        EXPECT_EQ(r.err, "tavrin-data: " + c.err + "\n") << what;
        EXPECT_EQ(r.out, "") << what;
    }
    EXPECT_EQ(dir.files(),
              (std::vector<std::string>{"BAD.SYS", "CUT.SYS", "DIR.SYS", "WIDE.SYS", "a.csv"}));
}

TEST(DataToolCommandLine, Help) {
    const struct {
        std::vector<std::string> args;
        const char* first_line;
    } cases[] = {
        {{"--help"}, "tavrin-data moves data between CSV files and the system files that TAVRIN's"},
        {{"-h"}, "tavrin-data moves data between CSV files and the system files that TAVRIN's"},
        {{"import", "--help"}, "tavrin-data import IN.csv OUT.SYS"},
        {{"import", "a.csv", "-h"}, "tavrin-data import IN.csv OUT.SYS"},
        {{"export", "--help"}, "tavrin-data export IN.SYS [OUT.csv]"},
        {{"info", "--help"}, "tavrin-data info IN.SYS"},
    };
    for (const auto& c : cases) {
        ToolRun r = run_tool(c.args);
        EXPECT_EQ(r.status, 0) << c.args[0];
        EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.first_line) << c.args[0];
        EXPECT_EQ(r.err, "") << c.args[0];
    }
}

}  // namespace
}  // namespace tavrin
