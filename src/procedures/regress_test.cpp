#include "procedures/regress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "memory_report.h"
#include "output/layout.h"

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
        {"eight values of 0.1", std::vector<double>(8, 0.1), {1, 2, 3, 4, 5, 6, 7, 8}},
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

// The report lines holding the statistics that neither an offset nor the
// unit of the measurements changes: r and the two tests.
std::string invariant_lines(const std::string& file) {
    std::string kept;
    std::size_t start = 0;
    for (std::size_t end; (end = file.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string l = file.substr(start, end - start);
        if (l.find("Pearson") != std::string::npos || l.find("Equal") != std::string::npos ||
            l.find("degenerate") != std::string::npos)
            kept += l + "\n";
    }
    return kept;
}

// Data on a grid of 1/64, shifted by 2^40, scaled by powers of two and
// reordered: r and both tests print the same, and the means move with the
// shift. POST = PRE + 10 has differences with exactly no spread in every
// order and at every offset and scale (t .000, P 1.0000), and POST = 2 PRE + 1
// lies exactly on a line (r 1, both tests 0 with P 1).
TEST(Regress, OffsetScaleAndOrderLeaveTheStatisticsAlone) {
    struct DataSet {
        const char* what;
        std::vector<double> post, pre;
        const char* expected;  // the invariant lines of the original, or null
    };
    std::vector<double> random_post, random_pre;
    std::mt19937 random(5);
    std::uniform_int_distribution<int> value(-640, 640);
    for (int i = 0; i < 30; ++i) {
        random_pre.push_back(value(random) / 64.0);
        random_post.push_back(random_pre.back() * 0.75 + value(random) / 128.0);
    }
    const std::string no_spread =
        "              Pearson correlation               1.0000\n"
        "                Equal means            .000     5   1.0000\n"
        "                Equal variances        .000     4   1.0000\n";
    const DataSet sets[] = {
        {"POST 10, 9, 11 on PRE 1, 2, 3",
         {10, 9, 11},
         {1, 2, 3},
         "              Pearson correlation                .5000\n"
         "                Equal means         -13.856     2    .0052\n"
         "                Equal variances        .000     1   1.0000\n"},
        {"POST = PRE + 10",
         {13, 17, 11, 19, 14.5, 16.25},
         {3, 7, 1, 9, 4.5, 6.25},
         no_spread.c_str()},
        {"POST = 2 PRE + 1", {7, 15, 3, 19, 10, 13.5}, {3, 7, 1, 9, 4.5, 6.25}, no_spread.c_str()},
        // Deviations -1.5, -.5, .5, 1.5 and -1, 1, 1, -1: r = 0 exactly.
        {"zero covariance", {1, 3, 3, 1}, {1, 2, 3, 4}, nullptr},
        {"random", random_post, random_pre, nullptr},
    };
    struct Transform {
        const char* what;
        double shift;
        int scale;
        bool reverse;
    };
    const Transform transforms[] = {
        {"2^40 added", std::ldexp(1.0, 40), 0, false},
        {"2^20 + 0.5 added", std::ldexp(1.0, 20) + 0.5, 0, false},
        {"times 2^60", 0, 60, false},
        {"times 2^-60", 0, -60, false},
        {"times 2^300", 0, 300, false},
        {"times 2^-300", 0, -300, false},
        {"times 2^600", 0, 600, false},
        {"times 2^-600", 0, -600, false},
        {"2^30 added, times 2^-600", std::ldexp(1.0, 30), -600, false},
        {"reversed", 0, 0, true},
    };
    for (const DataSet& d : sets) {
        const std::string file = report_of(d.post, d.pre);
        if (d.expected != nullptr) {
            EXPECT_EQ(invariant_lines(file), d.expected) << d.what;
        }
        const RegressionEffect e =
            regression_effect(d.post.data(), d.pre.data(), static_cast<int>(d.post.size()));
        for (const Transform& t : transforms) {
            const std::vector<double> post =
                testing::transformed(d.post, t.shift, t.scale, t.reverse);
            const std::vector<double> pre =
                testing::transformed(d.pre, t.shift, t.scale, t.reverse);
            EXPECT_EQ(invariant_lines(report_of(post, pre)), invariant_lines(file))
                << d.what << ", " << t.what;
            if (t.scale == 0 && t.shift < 1e7) {
                // The means move with the shift, to the last place printed.
                const RegressionEffect m =
                    regression_effect(post.data(), pre.data(), static_cast<int>(post.size()));
                EXPECT_EQ(edit_fixed(m.mean_post, 12, 3), edit_fixed(e.mean_post + t.shift, 12, 3))
                    << d.what << ", " << t.what;
                EXPECT_EQ(edit_fixed(m.var_pre, 12, 3), edit_fixed(e.var_pre, 12, 3))
                    << d.what << ", " << t.what;
            }
        }
    }
}

// Values (in eighths, deviations below 1) times 1E-160 and 1E160, rounded
// as stored: their squares are subnormal, losing digits, or overflow unless
// scaled. Exact arithmetic on the stored values gives r = .50865 and
// t = -.48038 for all three, as for the unscaled data.
TEST(Regress, TinyAndHugeValuesGiveTheUnscaledStatistics) {
    const double pre[] = {12, 15, 11, 18, 14, 16, 13, 17, 10, 19};
    const double post[] = {14, 13, 15, 17, 12, 18, 16, 15, 13, 16};
    const std::string expected =
        "              Pearson correlation                .5087\n"
        "                Equal means           -.480     9    .6424\n";
    for (double scale : {1.0, 1e-160, 1e160}) {
        std::vector<double> x, y;
        for (int i = 0; i < 10; ++i) {
            x.push_back(post[i] / 8 * scale);
            y.push_back(pre[i] / 8 * scale);
        }
        const std::string lines = invariant_lines(report_of(x, y));
        EXPECT_EQ(lines.substr(0, expected.size()), expected) << scale;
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
