#include "procedures/paired.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "data/system_file.h"
#include "memory_report.h"

namespace tavrin {
namespace {

constexpr double M = missing_value;

std::string blanks(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}

std::string line(const std::string& text) {
    return text + "\r\n";
}

const std::string name_x = "       X    ";
const std::string name_y = "       Y    ";

struct Outcome {
    std::vector<double> x, y;
    std::string first = name_x, second = name_y;
    std::string report;
};

Outcome run(std::vector<double> x, std::vector<double> y) {
    testing::MemoryReport r;
    Outcome result{x, y, name_x, name_y, {}};
    paired(r.report, result.x.data(), result.y.data(), static_cast<int>(x.size()), result.first,
           result.second);
    result.report = r.file();
    return result;
}

std::string all_paired(const std::string& size, const std::string& mean, const std::string& t,
                       const std::string& sd, const std::string& df, const std::string& sem,
                       const std::string& p) {
    return line(" ") + line(" " + name_x + " - " + name_y + "   (All data are paired.)") +
           line(" ") + line(blanks(19) + "sample size   " + size + "   |") +
           line(blanks(19) + "mean  " + mean + "   |" + blanks(4) + "t" + blanks(4) + t) +
           line(blanks(19) + "SD" + blanks(4) + sd + "   |" + blanks(4) + "df   " + df) +
           line(blanks(19) + "SEM   " + sem + "   |" + blanks(4) + "P-value " + p);
}

std::string mean_line(const std::string& name, const std::string& mean, const std::string& counts) {
    return line(" " + name + " mean =" + mean + blanks(11) + counts);
}

std::string result_line(const std::string& label, const std::string& t, const std::string& df,
                        const std::string& p) {
    return line(label + t + "  " + df + " df" + blanks(5) + "P-value = " + p);
}

const std::string ekbohm = blanks(7) + "Ekbohm's Se =";
const std::string lin_stivers = "   Lin & Stivers t =";
const std::string morrison = blanks(6) + "Morrison's t =";

std::string both_heading(const std::string& first, const std::string& second) {
    // The file drops the blanks that end the second name.
    return line(" ") + line(" " + first + " - " + second.substr(0, 8)) + line(" ");
}

// Expected values from the formulas with exact t and F tails.
TEST(PairedReport, EachKindOfDataAsLaidOut) {
    struct Case {
        std::vector<double> x, y;
        std::string report;
    };
    const Case cases[] = {
        // Every case paired; a case missing both values counts nowhere.
        {{3, 5, 7, 10, M},
         {1, 2, 4, 5, M},
         all_paired("     4", "        3.2500", "     5.17", "        1.2583", "        3",
                    "         .6292", " .0141")},
        {{1.5, M},
         {2, M},
         all_paired("     1", "        -.5000", "      .00", "         .0000", "        0",
                    "         .0000", "1.0000")},
        // Differences equal (though their mean is not exact in binary): no spread.
        {{1.3, 2.3, 3.3, 4.3, 5.3, 6.3},
         {1.2, 2.2, 3.2, 4.2, 5.2, 6.2},
         all_paired("     6", "         .1000", "      .00", "         .0000", "        5",
                    "         .0000", "1.0000")},
        {{M, M},
         {M, M},
         line("        X     contains no data.") + line("        Y     contains no data.")},
        {{M, M}, {1, M}, line("        X     contains no data.")},
        // Extra cases in both variables.
        {{56.3, 45.1, 56.2, M, 56.6, 51.1, 41.5, 38.1, M, 52.0, 63.1, 50.1},
         {55.0, M, 51.5, 64.9, 51.4, M, 57.4, 43.1, 48.5, 65.9, M, 48.2},
         both_heading(name_x, name_y) +
             mean_line(name_x, "     51.0100", "   7 +   3 =   10 observations") +
             mean_line(name_y, "     53.9889", "   7 +   2 =    9 observations") + line(" ") +
             result_line(ekbohm, "    -.877", "   10.5", " .4002") +
             result_line(lin_stivers, "    -.921", "    8.0", " .3841")},
        // One X-only and one Y-only case: Ekbohm's statistic is not valid, and
        // Lin and Stivers' uses the correlation of the paired cases.
        {{1, 2, 3, 4, M, 5},
         {2, 1, 5, 3, 7, M},
         both_heading(name_x, name_y) +
             mean_line(name_x, "      3.0000", "   4 +   1 =    5 observations") +
             mean_line(name_y, "      3.6000", "   4 +   1 =    5 observations") + line(" ") +
             result_line(ekbohm, "     .000", "     .0", "1.0000") +
             result_line(lin_stivers, "    -.519", "    2.0", " .6556")},
        // Extra cases in Y only: Y takes the place of X.
        {{1, 2, 3, 4, M},
         {2, 1, 5, 3, 7},
         both_heading(name_y, name_x) +
             mean_line(name_y, "      3.6000", "   4 +   1 =    5 observations") +
             mean_line(name_x, "      2.5000", "   4" + blanks(14) + "observations") + line(" ") +
             result_line(morrison, "     .912", "    3.0", " .4288")},
        // Paired differences equal in decimal (2.0) but not in binary: r' = 1, V = 0.
        {{7.2, 3.3, 2.9, 1.3, 6.0},
         {5.2, 1.3, 0.9, -0.7, M},
         both_heading(name_x, name_y) +
             mean_line(name_x, "      4.1400", "   4 +   1 =    5 observations") +
             mean_line(name_y, "      1.6750", "   4" + blanks(14) + "observations") + line(" ") +
             result_line(morrison, "     .000", "     .0", "1.0000")},
        {{M, 2},
         {1, 5},
         both_heading(name_y, name_x) +
             mean_line(name_y, "      3.0000", "   1 +   1 =    2 observations") +
             mean_line(name_x, "      2.0000", "   1" + blanks(14) + "observations") + line(" ") +
             result_line(morrison, "     .000", "     .0", "1.0000")},
        // No paired case, groups of one.
        {{1, M},
         {M, 2},
         line(" ") + line(blanks(17) + "(Every case is missing at least one variable.)") +
             line(" ") + line(blanks(10) + "       X   " + blanks(18) + "       Y") +
             line(blanks(16) + "mean          1.0000" + blanks(10) + "mean          2.0000") +
             line(blanks(16) + "SD             .0000" + blanks(10) + "SD             .0000") +
             line(blanks(16) + "SEM            .0000" + blanks(10) + "SEM            .0000") +
             line(blanks(16) + "sample size        1" + blanks(10) + "sample size        1") +
             line(" ") + line(blanks(26) + "statistics           P-value    df") +
             line(blanks(20) + "t (pooled)        .00      1.0000     0") +
             line(blanks(20) + "F (variances)     .00      1.0000     0,  0")},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.x, c.y).report, c.report);
}

TEST(PairedReport, VarianceRatioPIsTwiceTheTailAtMostOne) {
    // Equal variances: F = 1 and 2 P(F(30, 2) > 1) = 1.24.
    std::vector<double> x(34, M), y(34, M);
    for (int i = 0; i < 31; ++i) x[static_cast<std::size_t>(i)] = i < 15 ? 8 : i < 30 ? 12 : 10;
    y[31] = 2;
    y[32] = 4;
    y[33] = 6;
    std::string report = run(x, y).report;
    EXPECT_NE(report.find(line(blanks(20) + "t (pooled)       4.96       .0000    32") +
                          line(blanks(20) + "F (variances)    1.00      1.0000    30,  2")),
              std::string::npos)
        << report;
    // The smaller variance on the other side: F = 4 on 2 and 30 df.
    report = run({1, 3, 1, 3, 1, 3, 1, 3, 1, 3, 1, 3, 1, 3, 1, 3, 1,
                  3, 1, 3, 1, 3, 1, 3, 1, 3, 1, 3, 1, 3, 2, M, M, M},
                 {M, M, M, M, M, M, M, M, M, M, M, M, M, M, M, M, M,
                  M, M, M, M, M, M, M, M, M, M, M, M, M, M, 4, 2, 6})
                 .report;
    EXPECT_NE(report.find(line(blanks(20) + "t (pooled)      -3.04       .0047    32") +
                          line(blanks(20) + "F (variances)    4.00       .0577     2, 30")),
              std::string::npos)
        << report;
}

TEST(PairedState, ExchangeAndDifferencesStayInTheColumnsAndNames) {
    Outcome exchanged = run({1, 2, M}, {3, 4, 5});
    EXPECT_EQ(exchanged.x, (std::vector<double>{3, 4, 5}));
    EXPECT_EQ(exchanged.y, (std::vector<double>{1, 2, M}));
    EXPECT_EQ(exchanged.first, name_y);
    EXPECT_EQ(exchanged.second, name_x);
    Outcome differences = run({5, M, 7}, {1, M, 2});
    EXPECT_EQ(differences.x, (std::vector<double>{4, M, 5}));
    EXPECT_EQ(differences.first, name_x);
}

TEST(PairedTTest, UsableOnlyWithPositiveDegreesOfFreedomAndAFiniteStatistic) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    TTest none;
    for (TTest t : {t_test(2.0, 0.0), t_test(2.0, -1.0), t_test(nan, 3.0), t_test(infinity, 3.0),
                    t_test(2.0, nan)}) {
        EXPECT_EQ(t.t, none.t);
        EXPECT_EQ(t.df, none.df);
        EXPECT_EQ(t.p, none.p);
    }
    // One degree of freedom is Cauchy: P(|T| > 1) = 1/2.
    TTest cauchy = t_test(-1.0, 1.0);
    EXPECT_EQ(cauchy.t, -1.0);
    EXPECT_NEAR(cauchy.p, 0.5, 1e-8);
}

}  // namespace
}  // namespace tavrin
