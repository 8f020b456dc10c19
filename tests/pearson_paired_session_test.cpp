// PEARSON and PAIRED from the command to the report: word counts, missing
// values dropped or kept, the screen and the report file, and what PAIRED
// leaves behind.
#include <gtest/gtest.h>

#include <cmath>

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
    const std::string pearson = "Error in command line.\nPEARSON takes 3 or 4 variables.";
    const std::string paired = "Error in command line.\nPAIRED takes 2 variables.";
    for (const auto& [command, shown] : {std::pair{"PEARSON A B", pearson},
                                         {"PEARSON A B C D E", pearson},
                                         {"PAIRED A", paired},
                                         {"PAIRED A B C", paired}}) {
        EXPECT_EQ(t.type(command), shown) << command;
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

// Data as a file holds them: epoch seconds whose differences vary in the
// seventh digit, and values at the ends of the range of doubles. The
// statistics are those of the stored values (exactly: t 2190405.39, beyond
// its field, P 2E-19), and PEARSON gives the correlations of the ordinary
// values it was scaled from, with no value that is not a number.
TEST(PearsonPairedSession, DataFarFromZeroOrOneGiveTheirOwnStatistics) {
    SessionRun session;
    session.put_data("E.SYS", {"X", "Y"},
                     {{1700000000, 1699999999.5},
                      {1700000060, 1700000059.4999995},
                      {1700000120, 1700000119.5},
                      {1700000180, 1700000179.499999}});
    // V1 = {1, 2, 3, 4}, V2 = {1, 3, 2, 4}, V3 = {2, 1, 4, 3} less 2.5, times
    // 2^1023 (V1 near +-1.35E308) and 2^-1060 (subnormal): r .8, .6, 0.
    std::vector<std::vector<double>> extreme;
    const double v[4][3] = {{1, 1, 2}, {2, 3, 1}, {3, 2, 4}, {4, 4, 3}};
    for (const auto& row : v) {
        extreme.push_back({std::ldexp(row[0] - 2.5, 1023), std::ldexp(row[1] - 2.5, -1060),
                           std::ldexp(row[2] - 2.5, 1023)});
    }
    session.put_data("F.SYS", {"A", "B", "C"}, extreme);
    session.transcript({"USE E", "OUTPUT R", "PAIRED X Y", "USE F", "PEARSON A B C"});
    const std::string report = session.host.files.get("R.DAT");
    EXPECT_NE(report.find("                   mean           .5000   |    t    *********\r\n"
                          "                   SD             .0000   |    df           3\r\n"
                          "                   SEM            .0000   |    P-value  .0000\r\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("                 B            .8000\r\n"
                          "                 C            .6000          .0000\r\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find(" .7764\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find(" .2510\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find(" .2934\r\n"), std::string::npos) << report;
}

}  // namespace
}  // namespace tavrin::testing
