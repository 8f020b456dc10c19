// Names resolved against the active file and cases gathered into the work
// area: capacities, missing values, weights and the messages of each failure.
#include <gtest/gtest.h>

#include <cmath>

#include "data/variables.h"
#include "session_harness.h"

namespace tavrin::testing {
namespace {

constexpr double M = missing_value;

std::vector<std::vector<double>> rows(int cases, int variables, double value = 1.0) {
    return std::vector<std::vector<double>>(
        static_cast<std::size_t>(cases),
        std::vector<double>(static_cast<std::size_t>(variables), value));
}

std::vector<std::string> names(int count) {
    std::vector<std::string> out;
    for (int i = 1; i <= count; ++i) out.push_back("V" + std::to_string(i));
    return out;
}

bool shows(const std::string& screen, const std::string& line) {
    return screen.find("\n" + line + "\n") != std::string::npos;
}

// The capacity is the work area over the command's columns per case, in
// the default work area and in a larger one; one case more is refused with
// the size the file needs and the option that gives it.
TEST(Gathering, CaseCapacityFollowsTheColumnsPerCase) {
    struct Case {
        std::string command;
        int variables;
        std::int64_t work_area;
        int capacity;
        std::string needed;  // the line after " Data set too large." for one case more
    };
    const std::string ten = "NORMAL V1 V2 V3 V4 V5 V6 V7 V8 V9 V10";
    const Case cases[] = {
        {ten, 10, 8400, 763,
         "It needs a work area of 8404 values: start TAVRIN with --work-area 9K."},
        {"DIP V1", 1, 8400, 1680,
         "It needs a work area of 8405 values: start TAVRIN with --work-area 9K."},
        {"LOWESS V1 V2", 2, 8400, 1680,
         "It needs a work area of 8405 values: start TAVRIN with --work-area 9K."},
        {"PAIRED V1 V2", 2, 8400, 4200,
         "It needs a work area of 8402 values: start TAVRIN with --work-area 9K."},
        {"JN V1 V2 V3", 3, 8400, 2800,
         "It needs a work area of 8403 values: start TAVRIN with --work-area 9K."},
        {"PEARSON V1 V2 V3 V4", 4, 8400, 2100,
         "It needs a work area of 8404 values: start TAVRIN with --work-area 9K."},
        {"ISOTONE V1 V2", 2, 8400, 1400,
         "It needs a work area of 8406 values: start TAVRIN with --work-area 9K."},
        {"LOWESS V1 V2", 2, 20'000, 4000,
         "It needs a work area of 20005 values: start TAVRIN with --work-area 21K."},
        {"2PHASE V1 V2", 2, 2'000'000, 1'000'000,
         "It needs a work area of 2000002 values: start TAVRIN with --work-area 3M."},
    };
    for (const Case& c : cases) {
        for (int cases_in_file : {c.capacity, c.capacity + 1}) {
            SessionRun session;
            session.options.work_area_cells = c.work_area;
            session.put_data("D.SYS", names(c.variables), rows(cases_in_file, c.variables));
            std::string shown = session.transcript({"USE D", c.command});
            const bool refused = cases_in_file > c.capacity;
            EXPECT_EQ(shows(shown, "Data set too large."), refused)
                << c.command << " with " << cases_in_file << " cases";
            EXPECT_EQ(shows(shown, c.needed), refused)
                << c.command << " with " << cases_in_file << " cases\n"
                << shown;
        }
    }
}

// The work area only bounds the cases a command may take: the same file
// gives the same reports in a work area just large enough and in the
// largest one.
TEST(Gathering, ReportsDoNotDependOnTheSizeOfTheWorkArea) {
    std::vector<std::vector<double>> data;
    for (int i = 0; i < 3000; ++i) {
        const double x = (i * 7919) % 3001 / 30.0;
        data.push_back({std::sin(x / 7) * 10 + (i % 13) * 0.25, x, 1.0 + i % 3});
    }
    std::string shown[2];
    for (int big = 0; big < 2; ++big) {
        SessionRun session;
        session.options.work_area_cells = big ? 2'000'000'000 : 18'000;
        session.put_data("D.SYS", {"Y", "X", "W"}, data);
        shown[big] = session.transcript({"USE D", "MONITOR ON", "LOWESS Y X", "ISOTONE Y X W",
                                         "2PHASE Y X", "NORMAL", "DIP Y", "PEARSON Y X W"});
    }
    EXPECT_EQ(shown[0].find("too large"), std::string::npos) << shown[0];
    EXPECT_EQ(shown[0], shown[1]);
}

TEST(Gathering, WorkAreaSizesOfTheCommandLine) {
    struct Case {
        std::string text;
        bool valid;
        std::int64_t cells;
    };
    const Case cases[] = {
        {"8400", true, 8400},    {"5M", true, 5'000'000},
        {"250k", true, 250'000}, {"2000M", true, 2'000'000'000},
        {"8399", false, 0},      {"2001M", false, 0},
        {"", false, 0},          {"M", false, 0},
        {"5MB", false, 0},       {"-5M", false, 0},
        {"1.5M", false, 0},      {"99999999999", false, 0},
    };
    for (const Case& c : cases) {
        std::int64_t cells = -1;
        EXPECT_EQ(parse_work_area_size(c.text, cells), c.valid) << c.text;
        EXPECT_EQ(cells, c.valid ? c.cells : -1) << c.text;
    }
}

TEST(Gathering, MissingValuesDropCasesExceptForNormalDipAndPaired) {
    // Every case misses one of the two variables.
    const std::vector<std::vector<double>> data = {{1, M}, {M, 2}, {M, M}};
    struct Case {
        std::string command;
        bool empty;
    };
    const Case cases[] = {{"LOWESS A B", true},  {"2PHASE A B", true}, {"PAIRED A B", false},
                          {"NORMAL A B", false}, {"DIP", false},       {"REGRESS A B", true}};
    for (const Case& c : cases) {
        SessionRun session;
        session.put_data("D.SYS", {"A", "B"}, data);
        std::string shown = session.transcript({"USE D", c.command});
        EXPECT_EQ(shows(shown, "Data set empty or all cases contain missing values."), c.empty)
            << c.command;
    }
}

TEST(Gathering, MessagesOfSelectionAndResolution) {
    SessionRun session;
    session.host.files.put("B.CMD", "LOWESS A NOPE\nMONITOR ON\nNORMAL\nMONITOR OFF\n");
    session.put_data("D.SYS", {"A", "B"}, {{1, 2}});
    session.put_data("T.SYS", {"CITY$", "NAME$"}, {{0, 0}});
    std::string shown = session.transcript({"USE T", "NORMAL", "USE D", "SUBMIT B"});
    EXPECT_TRUE(shows(shown, "There are no numerical variables in the active file.")) << shown;
    // An unknown name does not end the command file; the next error does.
    EXPECT_NE(shown.find("The name     NOPE     does not appear in the list of variables.\n"
                         "The MONITOR is ON.\n"),
              std::string::npos)
        << shown;
}

// gather_cases on an in-memory file, for what the reports cannot show yet.
struct Gathered {
    int n = 0;
    bool ok = false;
    std::vector<std::vector<double>> columns;
};

Gathered gather(const std::vector<std::string>& file_names,
                const std::vector<std::vector<double>>& data,
                const std::vector<std::string>& wanted, MissingRule rule, int columns_per_case) {
    SessionRun session;
    session.put_data("D.SYS", file_names, data);
    Screen screen(session.host.console);
    ActiveFile active;
    EXPECT_EQ(use_file("D", active, session.host.files, screen), UseResult::opened);
    std::vector<std::string> tokens;
    for (const std::string& w : wanted) tokens.push_back(stored_name(w));
    std::vector<int> positions;
    EXPECT_TRUE(resolve_names(tokens, active.header, screen, positions));
    WorkArea work;
    work.set_columns_per_case(columns_per_case);
    Gathered g;
    g.ok = gather_cases(active, positions, rule, work, g.n, screen);
    for (int j = 1; j <= std::min(3, columns_per_case); ++j) {
        g.columns.emplace_back(work.column(j), work.column(j) + g.n);
    }
    return g;
}

TEST(Gathering, IsotoneWeightsAndListwiseDeletion) {
    const std::vector<std::vector<double>> data = {
        {1, 10, 2, M}, {2, 20, 0, 5}, {3, 30, -1, 5}, {4, M, 1, 5}, {5, 50, 0.5, 5}};
    Gathered weighted =
        gather({"Y", "X", "W", "OTHER"}, data, {"Y", "X", "W"}, MissingRule::isotone_weighted, 6);
    ASSERT_TRUE(weighted.ok);
    EXPECT_EQ(weighted.columns[0], (std::vector<double>{1, 5}));  // a missing OTHER stays in
    EXPECT_EQ(weighted.columns[2], (std::vector<double>{2, 0.5}));
    Gathered unweighted =
        gather({"Y", "X", "W", "OTHER"}, data, {"Y", "X"}, MissingRule::isotone_unweighted, 6);
    EXPECT_EQ(unweighted.columns[0], (std::vector<double>{1, 2, 3, 5}));
    EXPECT_EQ(unweighted.columns[2], (std::vector<double>{1, 1, 1, 1}));
}

TEST(Gathering, TheFirstOfTwoEqualNamesIsUsed) {
    Gathered g = gather({"A", "B", "A"}, {{1, 2, 3}}, {"A"}, MissingRule::keep, 2);
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.columns[0], std::vector<double>{1});
}

}  // namespace
}  // namespace tavrin::testing

namespace tavrin::testing {
namespace {

// USE on files that are not whole system files: one message, no active file,
// and the session goes on.
TEST(UseDamagedFiles, OneMessageAndNoActiveFile) {
    SessionRun good;
    good.put_data("G.SYS", {"A", "B"}, {{1, 2}, {3, 4}});
    const std::string whole = good.host.files.get("G.SYS");
    std::string many_names = whole;
    // The second header (after the comment records) claims 300 variables.
    // Past the "$" comment record: its 72 bytes, its trailing length byte and
    // the leading length byte of the header record.
    std::size_t header = many_names.find('$') + 72 + 2;
    many_names[header] = static_cast<char>(300 & 0xFF);
    many_names[header + 1] = static_cast<char>(300 >> 8);
    std::string not_rectangular = whole;
    not_rectangular[header + 2] = 2;
    struct Case {
        std::string what;
        std::string bytes;
        std::string message;
    };
    const std::string damaged = "The file is empty or damaged.";
    const Case cases[] = {
        {"empty", "", damaged},
        {"no start marker", "J" + whole.substr(1), damaged},
        {"cut in the names", whole.substr(0, header + 20), damaged},
        {"trailing byte wrong", whole.substr(0, 3) + "\x7F" + whole.substr(4), damaged},
        {"300 variables", many_names, "Too many variables in the file.  There is a limit of 256."},
        {"another file kind", not_rectangular, "TAVRIN works with rectangular data only."},
    };
    for (const Case& c : cases) {
        SessionRun session;
        session.host.files.put("D.SYS", c.bytes);
        std::string shown = session.transcript({"USE D", "NORMAL", "MONITOR ON"});
        EXPECT_NE(shown.find(">USE D\n" + c.message + "\n>NORMAL\n"), std::string::npos)
            << c.what << "\n"
            << shown;
        EXPECT_NE(shown.find("The MONITOR is ON."), std::string::npos) << c.what;
        if (c.what != "another file kind") {
            EXPECT_NE(shown.find(">NORMAL\nThere is no active file.\n"), std::string::npos)
                << c.what;
        }
    }
}

}  // namespace
}  // namespace tavrin::testing
