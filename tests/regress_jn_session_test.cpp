// REGRESS and its results file, and JN, from the command to the report.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "data/string_file.h"
#include "data/system_file.h"
#include "session_harness.h"
#include "sysfile_harness.h"

namespace tavrin::testing {
namespace {

std::string data_bytes(const std::vector<std::string>& names,
                       const std::vector<std::vector<double>>& rows) {
    std::vector<std::string> stored;
    for (const std::string& n : names) stored.push_back(stored_name(n));
    std::string bytes;
    SystemFileWriter writer(std::make_unique<StringByteFile>(&bytes), stored, {8, {"$"}});
    for (const auto& row : rows) writer.write_case({row, {}});
    writer.close();
    return bytes;
}

// PRE before POST in the file, and a case with a missing POST that REGRESS
// leaves out. POST 10, 9, 11 on PRE 1, 2, 3 have r = 1/2 exactly, so that
// ADJDIFF = POST - (PRE - 2) / 2 - 2 is exact.
const std::string scores =
    data_bytes({"PRE", "POST"}, {{1, 10}, {2, 9}, {5, missing_value}, {3, 11}});
const ExpectedSystemFile scores_results = {
    {"POST", "PRE", "SUM", "DIFF", "ADJDIFF"},
    {{10.0, 1.0, 11.0, 9.0, 8.5}, {9.0, 2.0, 11.0, 7.0, 7.0}, {11.0, 3.0, 14.0, 8.0, 8.5}},
    8,
    std::vector<std::string>{std::string(72, '$')}};
const char* const scores_means = "Mean                      10.000             2.000";

TEST(RegressResults, SaveNamingTheActiveFileReadsItFirst) {
    struct Case {
        const char* what;
        std::vector<std::string> typed;
    };
    const Case cases[] = {
        {"from a command file", {"USE SCORES", "SUBMIT B", "USE SCORES"}},
        {"at the keyboard", {"USE SCORES", "SAVE SCORES", "Y", "REGRESS POST PRE", "USE SCORES"}},
    };
    for (const Case& c : cases) {
        SessionRun session;
        session.host.files.put("SCORES.SYS", scores);
        session.host.files.put("B.CMD", "SAVE SCORES\nREGRESS POST PRE\n");
        const std::string shown = session.transcript(c.typed);
        EXPECT_NE(shown.find(scores_means), std::string::npos) << c.what << "\n" << shown;
        // The new file opens in TAVRIN...
        EXPECT_NE(shown.find("POST            PRE            SUM           DIFF        ADJDIFF"),
                  std::string::npos)
            << c.what << "\n"
            << shown;
        // ...and in the independent reader.
        ScratchDir dir;
        write_file(dir.path("SCORES.SYS"), session.host.files.get("SCORES.SYS"));
        EXPECT_EQ(conformance_reader_disagreement(dir.path("SCORES.SYS"), scores_results), "")
            << c.what;
    }
}

TEST(RegressResults, WrittenByTheFirstRegressThatIsNotDegenerate) {
    Typing t;
    t.host.files.put("A.SYS",
                     data_bytes({"POST", "PRE", "FLAT"}, {{10, 1, 4}, {9, 2, 4}, {11, 3, 4}}));
    t.type("USE A");
    t.type("SAVE RES");
    EXPECT_EQ(t.type("REGRESS POST FLAT"), "The data set is degenerate." + std::string(52, ' ') +
                                               "\nProcessing ceases." + std::string(61, ' '));
    EXPECT_FALSE(t.host.files.has("RES.SYS"));
    EXPECT_TRUE(t.session.save_target.pending());

    t.type("REGRESS POST PRE");
    EXPECT_FALSE(t.session.save_target.pending());
    ScratchDir dir;
    write_file(dir.path("RES.SYS"), t.host.files.get("RES.SYS"));
    EXPECT_EQ(conformance_reader_disagreement(dir.path("RES.SYS"), scores_results), "");

    // Written once: the next REGRESS only reports.
    t.host.files.remove("RES.SYS");
    EXPECT_NE(t.type("REGRESS POST PRE").find(scores_means), std::string::npos);
    EXPECT_FALSE(t.host.files.has("RES.SYS"));
}

TEST(RegressResults, AFailedWriteLeavesTheOldFile) {
    Typing t;
    t.host.files.put("SCORES.SYS", scores);
    t.host.files.put("RES.SYS", "old");
    t.type("USE SCORES");
    t.host.console.add_input("SAVE RES");
    t.host.console.add_input("Y");  // the answer to the overwrite question
    t.step();
    ASSERT_TRUE(t.session.save_target.pending());
    t.host.files.set_refuse_replace(true);
    const std::string shown = t.type("REGRESS POST PRE");
    // The report, then the one line.
    const std::size_t means = shown.find(scores_means);
    ASSERT_NE(means, std::string::npos) << shown;
    EXPECT_NE(shown.find("\nThe output system file could not be written.", means),
              std::string::npos)
        << shown;
    EXPECT_EQ(t.host.files.get("RES.SYS"), "old");
}

// Groups -1 and 2.5 of 4 cases with lines that cross; a fifth case with a
// missing group is left out.
TEST(JnCommand, ColumnsInTheirOrderAtTheLevelOfSize) {
    SessionRun session;
    session.put_data("T.SYS", {"Y", "X", "G"},
                     {{7.0, 1, 2.5},
                      {1.1, 1, -1},
                      {6.1, 2, 2.5},
                      {1.9, 2, -1},
                      {5.0, 3, missing_value},
                      {4.8, 3, 2.5},
                      {3.2, 3, -1},
                      {4.1, 4, 2.5},
                      {3.9, 4, -1}});
    const std::string shown = session.transcript({"USE T", "JN Y X", "SIZE 0.99", "JN Y,X,G"});
    EXPECT_NE(shown.find(">JN Y X\nError in command line.\n"), std::string::npos) << shown;
    for (const char* line :
         {"Response         Y", "Carrier          X", "Grouping         G",
          "sample size             4              4",
          "99.0% Confidence Region of Nonsignificance   (    3.603,     4.635)"}) {
        EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
    }
}

// POST = PRE + 10 on six cases, in three orders and with both times 2^-600
// or plus 2^40: the differences have exactly no spread, so both tests print
// t .000 and P 1.0000 every time. Values times 1E-160 and 1E160 give the
// unscaled report's r (.5087 worked exactly on the stored values).
TEST(RegressCommand, DifficultDataPrintTheTruth) {
    const double pre[] = {3, 7, 1, 9, 4.5, 6.25};
    const int orders[][6] = {{0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {2, 0, 4, 1, 5, 3}};
    for (const auto& order : orders) {
        for (double shift : {0.0, std::ldexp(1.0, 40)}) {
            for (int scale : {0, -600}) {
                std::vector<std::vector<double>> rows;
                for (int i : order) {
                    rows.push_back({std::ldexp(pre[i] + 10 + shift, scale),
                                    std::ldexp(pre[i] + shift, scale)});
                }
                SessionRun session;
                session.put_data("TEN.SYS", {"POST", "PRE"}, rows);
                const std::string shown = session.run({"USE TEN", "REGRESS POST PRE"});
                EXPECT_NE(shown.find("Equal means            .000     5   1.0000"),
                          std::string::npos)
                    << shown;
                EXPECT_NE(shown.find("Equal variances        .000     4   1.0000"),
                          std::string::npos)
                    << shown;
            }
        }
    }
    const double before[] = {12, 15, 11, 18, 14, 16, 13, 17, 10, 19};
    const double after[] = {14, 13, 15, 17, 12, 18, 16, 15, 13, 16};
    for (double scale : {1e-160, 1e160}) {
        std::vector<std::vector<double>> rows;
        for (int i = 0; i < 10; ++i) rows.push_back({after[i] / 8 * scale, before[i] / 8 * scale});
        SessionRun session;
        session.put_data("TINY.SYS", {"POST", "PRE"}, rows);
        const std::string shown = session.run({"USE TINY", "REGRESS POST PRE"});
        EXPECT_NE(shown.find("Pearson correlation                .5087"), std::string::npos)
            << shown;
        EXPECT_EQ(shown.find("degenerate"), std::string::npos) << shown;
    }
}

}  // namespace
}  // namespace tavrin::testing
