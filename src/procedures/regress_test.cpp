#include "procedures/regress.h"

#include <gtest/gtest.h>

#include <vector>

#include "memory_report.h"

namespace tavrin {
namespace {

const std::string post_name = "    POST    ";
const std::string pre_name = "     PRE    ";

std::string report_of(const std::vector<double>& post, const std::vector<double>& pre) {
    testing::MemoryReport r;
    regress(r.report, post.data(), pre.data(), static_cast<int>(post.size()), post_name, pre_name);
    return r.file();
}

// PRE deviations -1, 0, 1 and POST deviations 0, -1, 1: both variances 1
// and r exactly 1/2. t = (2 - 10) sqrt(3) = -13.856 on 2 df, whose two-sided
// P is 1 - |t| / sqrt(2 + t^2) = .005168.
TEST(Regress, ReportOfTheTwoTests) {
    EXPECT_EQ(report_of({10, 9, 11}, {1, 2, 3}),
              " \r\n"
              "                                       POST              PRE\r\n"
              "              Mean                      10.000             2.000\r\n"
              "              Variance                   1.000             1.000\r\n"
              "              Standard deviation         1.000             1.000\r\n"
              "              Pearson correlation                .5000\r\n"
              " \r\n"
              "                                       t       df       P\r\n"
              "                Equal means         -13.856     2    .0052\r\n"
              "                Equal variances        .000     1   1.0000\r\n"
              " \r\n");
}

TEST(Regress, TestsOfPerfectlyCorrelatedOrTooFewCases) {
    struct Case {
        std::vector<double> post, pre;
        const char* means;
        const char* variances;
    };
    const Case cases[] = {
        // r = 1 with two cases: the df are printed although nothing is tested.
        {{1, 3},
         {2, 6},
         "                Equal means            .000     1   1.0000",
         "                Equal variances        .000     0   1.0000"},
        // POST = PRE + 10: r = 1, not degenerate.
        {{11, 12, 13},
         {1, 2, 3},
         "                Equal means            .000     2   1.0000",
         "                Equal variances        .000     1   1.0000"},
        // Two cases with |r| < 1 is impossible; r = -1 is perfect too.
        {{3, 1},
         {1, 2},
         "                Equal means            .000     1   1.0000",
         "                Equal variances        .000     0   1.0000"},
    };
    for (const Case& c : cases) {
        const std::string shown = report_of(c.post, c.pre);
        EXPECT_NE(shown.find(std::string(c.means) + "\r\n" + c.variances + "\r\n"),
                  std::string::npos)
            << shown;
    }
}

// PRE 1..4 against POST 3, 2, 1.5, 0: r = -4.75 / sqrt(5 * 4.6875) = -.98117.
// Equal means: t = .875 * 2 / sqrt(5/3 + 9.5/3 + 4.6875/3) = .692 on 3 df,
// P = 1 - (2/pi)(atan(u) + u / (1 + u^2)) with u = t / sqrt(3): .5387.
// Equal variances: t = .236 on 2 df, P = 1 - t / sqrt(2 + t^2) = .8352.
TEST(Regress, NegativeCorrelation) {
    const std::string shown = report_of({3, 2, 1.5, 0}, {1, 2, 3, 4});
    EXPECT_NE(shown.find("              Pearson correlation               -.9812\r\n"
                         " \r\n"
                         "                                       t       df       P\r\n"
                         "                Equal means            .692     3    .5387\r\n"
                         "                Equal variances        .236     2    .8352\r\n"),
              std::string::npos)
        << shown;
}

TEST(Regress, SpreadsWhoseProductLeavesTheReals) {
    // Variances of 1E-200 and 1E+200: their product is 0 or infinite.
    for (double scale : {1e-100, 1e100}) {
        const double post[] = {10 * scale, 9 * scale, 11 * scale};
        const double pre[] = {1 * scale, 2 * scale, 3 * scale};
        const RegressionEffect e = regression_effect(post, pre, 3);
        EXPECT_FALSE(e.degenerate);
        EXPECT_NEAR(e.r, 0.5, 1e-12) << scale;
    }
}

TEST(Regress, DegenerateDataGiveTwoLinesOnly) {
    const std::vector<double> constant = {5, 5, 5};
    const std::vector<double> varied = {1, 2, 3};
    struct Case {
        const char* what;
        std::vector<double> post, pre;
    };
    const Case cases[] = {
        {"constant PRE", varied, constant},
        {"constant POST", constant, varied},
        {"one case", {4}, {2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(report_of(c.post, c.pre),
                  " The data set is degenerate.\r\n Processing ceases.\r\n")
            << c.what;
        EXPECT_TRUE(regression_effect(c.post.data(), c.pre.data(), static_cast<int>(c.post.size()))
                        .degenerate)
            << c.what;
    }
}

TEST(Regress, DerivedVariables) {
    const double post[] = {10, 9, 11};
    const double pre[] = {1, 2, 3};
    const RegressionEffect e = regression_effect(post, pre, 3);
    double sum[3], diff[3], adjdiff[3];
    derived_variables(post, pre, 3, e, sum, diff, adjdiff);
    // ADJDIFF = POST - 0.5 (PRE - 2) - 2; the case at the PRE mean gets POST - 2.
    const double want_sum[] = {11, 11, 14}, want_diff[] = {9, 7, 8}, want_adj[] = {8.5, 7, 8.5};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sum[i], want_sum[i]);
        EXPECT_EQ(diff[i], want_diff[i]);
        EXPECT_EQ(adjdiff[i], want_adj[i]);
    }
}

}  // namespace
}  // namespace tavrin
