#include "procedures/paired.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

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
        {{.1, .1, .1, .1, .1, .1, .1, .1},
         {0, 0, 0, 0, 0, 0, 0, 0},
         all_paired("     8", "         .1000", "      .00", "         .0000", "        7",
                    "         .0000", "1.0000")},
        {{1.1, 2.1, 3.1},
         {1, 2, 3},
         all_paired("     3", "         .1000", "      .00", "         .0000", "        2",
                    "         .0000", "1.0000")},
        // Equal in decimal but not as stored: 1.3 - 1.2 exceeds 6.3 - 6.2 by
        // 4.4E-16, but the differences' SD, 1.81E-16, is within ten units of
        // rounding of their mean .1: essentially constant, t 0 (not the
        // 1.351E15 of the stored values' rounding).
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

// Data as they come: epoch seconds, an offset of 1E12, values beyond 1E300,
// any case order. The statistics that do not depend on the data's origin
// and unit must be those of exact arithmetic on the stored values (worked
// with rational sums, square roots and t and F tails to 60 digits), for the
// data and for copies shifted by a common offset, scaled by a power of two
// and put in reverse order. Each case lists report fragments that every
// copy must show.
struct Transform {
    const char* what;
    double shift = 0.0;
    int power = 0;
    bool reverse = false;
};

const Transform transforms[] = {
    {"as given"},        {"+ 2^45", 0x1p45},    {"- 2^40", -0x1p40},      {"+ 1E6", 1e6},
    {"* 2^60", 0, 60},   {"* 2^-60", 0, -60},   {"* 2^300", 0, 300},      {"* 2^-300", 0, -300},
    {"* 2^600", 0, 600}, {"* 2^-600", 0, -600}, {"reversed", 0, 0, true},
};

// The copy, or nothing when the transformation is not exact for these data
// (a shift that rounds the values, a scaling that overflows or underflows).
std::optional<std::vector<double>> transformed(const std::vector<double>& values,
                                               const Transform& t) {
    std::vector<double> out = values;
    for (double& v : out) {
        if (v == M) continue;
        const double w = std::ldexp(v + t.shift, t.power);
        const bool exact = (v + t.shift) - t.shift == v && std::ldexp(w, -t.power) == v + t.shift;
        const bool normal = w == 0 || std::fabs(w) >= std::numeric_limits<double>::min();
        if (!exact || !normal || !std::isfinite(w)) return std::nullopt;
        v = w;
    }
    if (t.reverse) std::reverse(out.begin(), out.end());
    return out;
}

TEST(PairedReport, StatisticsOfTheStoredValuesUnderOffsetsScalesAndOrder) {
    struct Case {
        const char* what;
        std::vector<double> x, y;
        std::vector<std::string> fragments;
        // Shown by the copies that are not scaled: a common offset leaves
        // the differences as they are.
        std::vector<std::string> unscaled_fragments = {};
    };
    // (At 1E15 values a few units apart lie within ten units of their last
    // place: essentially constant.)
    const double B = 1e12;
    std::vector<Case> cases = {
        // Differences 1, 1.5, 1, 1.25: SD .2394, t 9.92, P .0022.
        {"1E12 + {0, 1, 2, 3}",
         {B, B + 1, B + 2, B + 3},
         {B - 1, B + 1 - 1.5, B + 2 - 1, B + 3 - 1.25},
         {"t         9.92", "df           3", "P-value  .0022"},
         {"mean          1.1875   |", "SD             .2394   |", "SEM            .1197   |"}},
        // Epoch seconds, differences .5, .5000005, .5, .500001 as stored:
        // mean .500000357628, SD 4.565E-7, t 2190405.39 (beyond F9.2), P 2E-19.
        {"epoch seconds",
         {1700000000, 1700000060, 1700000120, 1700000180},
         {1699999999.5, 1700000059.4999995, 1700000119.5, 1700000179.499999},
         {"t    *********", "P-value  .0000"},
         {"mean           .5000   |", "SD             .0000   |"}},
        // The first pairs with two more X values, 1E12 - 4.125 and - 2.75.
        {"Morrison",
         {B, B + 1, B + 2, B + 3, B - 4.125, B - 2.75},
         {B - 1, B + 1 - 1.5, B + 2 - 1, B + 3 - 1.25, M, M},
         {"Morrison's t =   10.009      3.0 df     P-value =  .0021"}},
        // The first pairs with X-only 1E12 + {-1, 3.25, 8} and Y-only
        // 1E12 + {-2.5, -2, -.75}: Ekbohm's df 4.0435, Lin and Stivers' 6.
        {"Ekbohm",
         {B, B + 1, B + 2, B + 3, B - 1, B + 3.25, B + 8, M, M, M},
         {B - 1, B + 1 - 1.5, B + 2 - 1, B + 3 - 1.25, M, M, M, B - 2.5, B - 2, B - .75},
         {"Ekbohm's Se =    2.542      4.0 df     P-value =  .0632",
          "Lin & Stivers t =    3.135      6.0 df     P-value =  .0202"}},
    };
    // 40 ordinary pairs, and the same times 1E300 (rounded: the exact t of
    // the stored products agrees to far more than the printed digits):
    // differences 1 + ((5i) mod 11)/4, mean 2.275, t 17.7592, P 2.7E-20.
    Case ordinary{"40 pairs", {}, {}, {"t        17.76", "P-value  .0000"}};
    Case huge{"40 pairs times 1E300", {}, {}, ordinary.fragments};
    for (int i = 0; i < 40; ++i) {
        const double xi = 20 + (i * 7) % 13;
        const double yi = xi - (1 + ((i * 5) % 11) / 4.0);
        ordinary.x.push_back(xi);
        ordinary.y.push_back(yi);
        huge.x.push_back(xi * 1e300);
        huge.y.push_back(yi * 1e300);
    }
    cases.push_back(ordinary);
    cases.push_back(huge);
    // No case paired, 2099 of each, values in eighths: exactly t -3.2667,
    // P .001097, F 1.04078 on 2098 and 2098 df, P .3601.
    Case two_samples{"two samples", {}, {}, {}};
    for (int i = 0; i < 2099; ++i) {
        two_samples.x.push_back((i * 37) % 101 / 8.0);
        two_samples.y.push_back(M);
    }
    for (int i = 0; i < 2099; ++i) {
        two_samples.x.push_back(M);
        two_samples.y.push_back((i * 53) % 103 / 8.0 + .25);
    }
    two_samples.fragments = {"t (pooled)      -3.27       .0011  4196",
                             "F (variances)    1.04       .3601  2098,***"};
    cases.push_back(two_samples);

    for (const Case& c : cases) {
        for (const Transform& t : transforms) {
            auto x = transformed(c.x, t);
            auto y = transformed(c.y, t);
            if (!x || !y) continue;
            const std::string report = run(*x, *y).report;
            std::vector<std::string> fragments = c.fragments;
            if (t.power == 0) {
                fragments.insert(fragments.end(), c.unscaled_fragments.begin(),
                                 c.unscaled_fragments.end());
            }
            for (const std::string& fragment : fragments) {
                EXPECT_NE(report.find(fragment), std::string::npos)
                    << c.what << ", " << t.what << ": " << fragment << "\n"
                    << report;
            }
        }
    }
}

// The fields that move with the data move as they must: means with an
// offset and a scaling, SDs and SEMs with a scaling only.
TEST(PairedReport, MeansShiftAndSpreadsScale) {
    // X = {1, 2, 4}, Y = {3, 7}: means 2.3333 and 5, SDs 1.5275 and 2.8284.
    const std::vector<double> x = {1, 2, 4, M, M}, y = {M, M, M, 3, 7};
    struct Case {
        Transform transform;
        std::string means, sds;
    };
    const Case cases[] = {
        {{"as given"},
         "mean          2.3333          mean          5.0000",
         "SD            1.5275          SD            2.8284"},
        {{"+ 2^20", 0x1p20},
         "mean    1048578.3333          mean    1048581.0000",
         "SD            1.5275          SD            2.8284"},
        {{"* 2^4", 0, 4},
         "mean         37.3333          mean         80.0000",
         "SD           24.4404          SD           45.2548"},
        {{"* 2^-4", 0, -4},
         "mean           .1458          mean           .3125",
         "SD             .0955          SD             .1768"},
    };
    for (const Case& c : cases) {
        const std::string report =
            run(*transformed(x, c.transform), *transformed(y, c.transform)).report;
        EXPECT_NE(report.find(c.means), std::string::npos) << c.transform.what << "\n" << report;
        EXPECT_NE(report.find(c.sds), std::string::npos) << c.transform.what << "\n" << report;
    }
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
