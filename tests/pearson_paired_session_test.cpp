// PEARSON and PAIRED from the command to the report: word counts, missing
// values dropped or kept, the screen and the report file, and what PAIRED
// leaves behind.
#include <gtest/gtest.h>

#include "data/variables.h"
#include "session_harness.h"

namespace tavrin::testing {
namespace {

constexpr double M = missing_value;

// Five cases, two of them missing one value: three complete cases.
const std::vector<std::vector<double>> five = {
    {1, 2, 3}, {2, M, 1}, {3, 1, 2}, {M, 4, 5}, {5, 3, 1}};

Typing typing_with(const std::vector<std::string>& names,
                   const std::vector<std::vector<double>>& rows) {
    Typing t;
    SessionRun data;
    data.put_data("D.SYS", names, rows);
    t.host.files.put("D.SYS", data.host.files.get("D.SYS"));
    t.type("USE D");
    return t;
}

TEST(PearsonPairedSession, WordCountsAreChecked) {
    Typing t = typing_with({"A", "B", "C", "D", "E"}, five);
    for (const char* command : {"PEARSON A B", "PEARSON A B C D E", "PAIRED A", "PAIRED A B C"}) {
        EXPECT_EQ(t.type(command), "Error in command line.") << command;
    }
}

TEST(PearsonPairedSession, PearsonDropsIncompleteCasesAndShowsTheWholeMessage) {
    SessionRun session;
    session.put_data("D.SYS", {"A", "B", "C"}, five);
    std::string shown = session.transcript({"USE D", "OUTPUT R", "PEARSON A B C", "PAIRED A B"});
    // The first letter is not taken for carriage control.
    EXPECT_NE(shown.find("\nThere are fewer than 4 observations."), std::string::npos) << shown;
    std::string report = session.host.files.get("R.DAT");
    EXPECT_NE(report.find(" There are fewer than 4 observations.\r\n"), std::string::npos);
    // PAIRED keeps all five cases: 3 paired, one more of A, one more of B.
    EXPECT_NE(
        report.find("       A     mean =      2.7500              3 +   1 =    4 observations"),
        std::string::npos)
        << report;
    EXPECT_NE(
        report.find("       B     mean =      2.5000              3 +   1 =    4 observations"),
        std::string::npos)
        << report;
}

TEST(PearsonPairedSession, PairedLeavesItsExchangeInTheColumnsAndTheNamesBlock) {
    // Only B, the second named variable, has an extra case.
    Typing t = typing_with({"A", "B"}, {{1, 2}, {M, 3}, {2, 5}, {4, 4}});
    std::string shown = t.type("PAIRED A B");
    EXPECT_NE(shown.find("       B     -        A"), std::string::npos) << shown;
    EXPECT_EQ(t.session.names.first_name, stored_name("B"));
    EXPECT_EQ(t.session.names.second_name, stored_name("A"));
    const double* x = t.session.work.column(1);
    const double* y = t.session.work.column(2);
    EXPECT_EQ(x[1], 3.0);
    EXPECT_EQ(y[1], M);
}

}  // namespace
}  // namespace tavrin::testing
