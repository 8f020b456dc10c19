#include "procedures/normal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "memory_report.h"

namespace tavrin {
namespace {

using Report = testing::MemoryReport;

const std::string name_a = "           A";
const std::string name_b = "           B";

std::string line(const std::string& text) {
    return text + "\r\n";
}

TEST(NormalReport, HeadingsTooFewAndDegenerateLinesAsLaidOut) {
    Report r;
    WorkArea work;
    work.set_columns_per_case(3);
    work.take_rows(5);
    double* a = work.column(1);
    double* b = work.column(2);
    const double values_a[] = {1, 2, missing_value, missing_value, missing_value};
    for (int i = 0; i < 5; ++i) {
        a[i] = values_a[i];
        b[i] = 3.0;
    }
    normality_tests(r.report, work, 2, 5, {"           A", "           B"});
    // Five equal values: D = 0.5, and P = exp(-8.8118...) = .0001.
    EXPECT_EQ(r.file(),
              line("             sample       Lilliefors           Wilk-Shapiro") +
                  line("              size       D     P value        W       P value") +
                  line(" ") + line("            A   2                 Too few observations") +
                  line("            B   5      .5000    .0001       Degenerate variable") +
                  line(" ") + line(" ") +
                  line("                                      D'Agostino-Pearson") +
                  line("             sample            skewness                kurtosis          "
                       "omnibus") +
                  line("              size      \u221Ab1   z(\u221Ab1)  P value     b2     z(b2) P "
                       "value   P value") +
                  line(" ") + line("            A   2                    Too few observations") +
                  line("            B   5                    Too few observations"));
}

TEST(NormalReport, PAboveTheSinglePrecisionTenthOnlyPrintsAsAbove) {
    ShapiroWilkResult sw;
    sw.w = 0.9;
    sw.p = 0.25;
    struct Case {
        double p;
        const char* printed;
    };
    const Case cases[] = {
        {0.1, "            A  30      .1500    .1000       .9000      .2500"},
        {0.10000000149011612, "            A  30      .1500    .1000       .9000      .2500"},
        {0.1000000015, "            A  30      .1500   >.1000       .9000      .2500"},
        {0.00004, "            A  30      .1500    .0000       .9000      .2500"},
    };
    for (const Case& c : cases) {
        Report r;
        write_first_table_line(r.report, name_a, 30, 0.15, c.p, sw);
        EXPECT_EQ(r.file(), line(c.printed)) << c.p;
    }
    Report many;
    sw.fault = 2;
    write_first_table_line(many.report, name_a, 2500, 0.01, 0.5, sw);
    EXPECT_EQ(many.file(),
              line("            A2500      .0100   >.1000      Too many observations"));
}

TEST(NormalReport, KurtosisMarkFollowsZb2) {
    // Half zeros, half ones: b2 = 1, too small for the transformation.
    Report r;
    WorkArea work;
    work.set_columns_per_case(2);
    work.take_rows(150);
    for (int i = 0; i < 150; ++i) work.column(1)[i] = i % 2;
    normality_tests(r.report, work, 1, 150, {name_a});
    const double n = 150;
    double e = 3 * (n - 1) / (n + 1);
    double v = 24 * n * (n - 2) * (n - 3) / ((n + 1) * (n + 1) * (n + 3) * (n + 5));
    std::string z = edit_fixed((1.0 - e) / std::sqrt(v), 7, 3);
    std::string file = r.file();
    std::string last = file.substr(file.rfind("\r\n", file.size() - 3) + 2);
    // the control character, name and n in 1-17, b2 in 48-54, z(b2) in 56-62, the mark in 63
    EXPECT_EQ(last.substr(0, 17), "            A 150");
    EXPECT_EQ(last.substr(47, 7), "  1.000");
    EXPECT_EQ(last.substr(55, 8), z + "+") << last;
}

TEST(ShapiroWilk, ThreeValuesUseTheExactDistribution) {
    double a[1];
    double epsilon = 0;
    ASSERT_EQ(w_coefficients(3, a, epsilon), 0);
    EXPECT_EQ(a[0], 0.70710678);
    EXPECT_NEAR(epsilon, 0.75, 1e-8);
    // W at its smallest possible value has P = 0; evenly spaced values give W = 1.
    const double lowest[] = {0, 0, 1};
    ShapiroWilkResult r = shapiro_wilk(lowest, 3, a, epsilon);
    EXPECT_NEAR(r.w, 0.75, 1e-8);
    EXPECT_LT(r.p, 1e-8);
    const double even[] = {1, 2, 3};
    r = shapiro_wilk(even, 3, a, epsilon);
    EXPECT_NEAR(r.w, 1.0, 1e-7);
    EXPECT_NEAR(r.p, 1.0, 2e-4);
    // Just above the smallest W the rounded constants of the formula must
    // not give a P value below 0.
    for (int k = 1; k <= 2000; ++k) {
        const double near_lowest[] = {0, k * 1e-7, 1};
        r = shapiro_wilk(near_lowest, 3, a, epsilon);
        EXPECT_GE(r.p, 0.0) << k;
        EXPECT_LE(r.p, 1.0) << k;
    }
}

TEST(ShapiroWilk, FaultsAndCoefficientProperties) {
    std::vector<double> a(1100);
    double epsilon = 0;
    EXPECT_EQ(w_coefficients(2, a.data(), epsilon), 1);
    EXPECT_EQ(w_coefficients(2001, a.data(), epsilon), 2);
    const double equal[] = {4, 4, 4, 4, 4, 4, 4, 4};
    ASSERT_EQ(w_coefficients(8, a.data(), epsilon), 0);
    EXPECT_EQ(shapiro_wilk(equal, 8, a.data(), epsilon).fault, 4);
    // Over the whole symmetric set the squared coefficients sum to one, and
    // they fall from the extremes inwards.
    for (int n : {7, 20, 21, 100, 2000}) {
        ASSERT_EQ(w_coefficients(n, a.data(), epsilon), 0) << n;
        double sum = 0;
        for (int i = 0; i < n / 2; ++i)
            sum += 2 * a[static_cast<std::size_t>(i)] * a[static_cast<std::size_t>(i)];
        EXPECT_NEAR(sum, 1.0, 1e-12) << n;
        for (int i = 1; i < n / 2; ++i)
            EXPECT_GT(a[static_cast<std::size_t>(i - 1)], a[static_cast<std::size_t>(i)]) << n;
    }
}

TEST(ShapiroWilk, ScoreCorrectionRules) {
    EXPECT_EQ(score_correction(1, 4), 1.9e-5);
    EXPECT_EQ(score_correction(2, 2), 1.9e-5);
    EXPECT_EQ(score_correction(8, 10), 0.0);
    EXPECT_EQ(score_correction(1, 21), 0.0);
    EXPECT_EQ(score_correction(4, 41), 0.0);
    EXPECT_NE(score_correction(4, 40), 0.0);
    EXPECT_NEAR(score_correction(1, 10), (9.5 + (-6195.0 + 93380.0 / 100) / 100) * 1e-6, 1e-12);
}

TEST(Lilliefors, AllEqualValuesGiveAHalf) {
    double x[] = {2, 2, 2, 2};
    double steps[4];
    double d = 0, p = 0;
    lilliefors(x, 4, steps, d, p);
    EXPECT_EQ(d, 0.5);
}

// Equal values that are not exact in binary: their mean is not quite the
// value, so a variance of rounding noise is left. They are still equal.
TEST(NormalReport, EqualValuesNotExactInBinaryAreDegenerate) {
    for (double value : {0.1, 1.0 / 3.0, 1e-300, 7.77e10}) {
        Report r;
        WorkArea work;
        work.set_columns_per_case(2);
        work.take_rows(8);
        for (int i = 0; i < 8; ++i) work.column(1)[i] = value;
        normality_tests(r.report, work, 1, 8, {name_a});
        // D = 0.5 with its P (.0000 for n = 8), moments 0 and their transformations.
        const std::string file = r.file();
        EXPECT_NE(
            file.find(line("            A   8      .5000    .0000       Degenerate variable")),
            std::string::npos)
            << value << "\n"
            << file;
        EXPECT_NE(file.find("            A   8       .000    .000  1.0000      .000 "),
                  std::string::npos)
            << value << "\n"
            << file;
    }
}

// Where t = 1 + x·sqrt(2/(A − 4)) reaches 0 the transformation divides by
// zero: b2 a few units of the last place around that point never gives a
// z(b2) that is not a number, and t ≤ 0 takes the standardised b2.
TEST(NormalReport, KurtosisAtTheEdgeOfItsTransformation) {
    for (int n : {8, 9, 20, 57, 150, 763}) {
        const double m = n;
        const double e = 3 * (m - 1) / (m + 1);
        const double v = 24 * m * (m - 2) * (m - 3) / ((m + 1) * (m + 1) * (m + 3) * (m + 5));
        const double r = 6 * (m * m - 5 * m + 2) / ((m + 7) * (m + 9)) *
                         std::sqrt(6 * (m + 3) * (m + 5) / (m * (m - 2) * (m - 3)));
        const double a = 6 + (8 / r) * (2 / r + std::sqrt(1 + 4 / (r * r)));
        double b2 = e - std::sqrt((a - 4) / 2) * std::sqrt(v);  // t = 0 here
        for (int step = 0; step < 60; ++step) b2 = std::nextafter(b2, -1e300);
        for (int step = 0; step < 120; ++step, b2 = std::nextafter(b2, 1e300)) {
            char mark = '?';
            const double z = kurtosis_z(b2, n, mark);
            EXPECT_TRUE(std::isfinite(z)) << "n " << n << " b2 " << b2;
            EXPECT_TRUE(mark == '+' || mark == ' ');
        }
    }
}

TEST(Lilliefors, LargeSamplesRescaleTheStatisticButNotTheSize) {
    // The same D at n = 100 and n = 101: only K = D (n/100)^0.49 changes.
    auto p_for = [](int n, double d) {
        const int m = std::min(n, 100);
        double k = n > 100 ? d * std::pow(n / 100.0, 0.49) : d;
        return std::exp(-7.01256 * k * k * (m + 2.78019) + 2.99587 * k * std::sqrt(m + 2.78019) -
                        0.122119 + 0.974598 / std::sqrt(m) + 1.67997 / m);
    };
    for (int n : {100, 101}) {
        // Equally spaced normal quantiles shifted to give a D near 0.1.
        std::vector<double> x(static_cast<std::size_t>(n)), steps(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = std::pow((i + 0.5) / n, 2.0);
        double d = 0, p = 0;
        lilliefors(x.data(), n, steps.data(), d, p);
        EXPECT_NEAR(p, p_for(n, d), 1e-15) << n;
    }
}

// The three tests do not depend on the data's origin and unit, nor on the
// order of the cases: a copy shifted by an offset (1E12, 2^45, 1E13),
// scaled by a power of two or reversed gives the same report. (At 1E15,
// values a quarter apart lie within ten units of their last place and are
// rightly taken as constant.) The first
// table of the three-value sets is worked exactly (rational mean and sum of
// squares, the normal distribution to 50 digits): {1, 1.5, 4} has D .32752
// and W = 27/31 (P .29828), {0, .25, 1} has D .29228 and W = 12/13 (P .46326).
TEST(NormalReport, SameReportUnderOffsetsScalesAndOrder) {
    struct Case {
        std::vector<double> values;
        std::string first_line;  // empty: only the same report for every copy
    };
    std::vector<Case> cases = {
        {{1, 1.5, 4}, "            A   3      .3275   >.1000       .8710      .2983"},
        {{0, .25, 1}, "            A   3      .2923   >.1000       .9231      .4633"},
    };
    for (int n : {10, 37}) {
        Case c;
        for (int i = 0; i < n; ++i) c.values.push_back(((i * 29) % 31) * ((i * 7) % 5 + 1) / 8.0);
        cases.push_back(c);
    }
    struct Copy {
        const char* what;
        double shift;
        int power;
        bool reverse;
    };
    const Copy copies[] = {
        {"as given", 0, 0, false},    {"+ 1E12", 1e12, 0, false},   {"+ 2^45", 0x1p45, 0, false},
        {"- 1E13", -1e13, 0, false},  {"* 2^60", 0, 60, false},     {"* 2^-60", 0, -60, false},
        {"* 2^300", 0, 300, false},   {"* 2^-300", 0, -300, false}, {"* 2^600", 0, 600, false},
        {"* 2^-600", 0, -600, false}, {"reversed", 0, 0, true},
    };
    auto report_of = [](std::vector<double> values) {
        Report r;
        WorkArea work;
        work.set_columns_per_case(2);
        const int n = static_cast<int>(values.size());
        work.take_rows(n);
        for (int i = 0; i < n; ++i) work.column(1)[i] = values[static_cast<std::size_t>(i)];
        normality_tests(r.report, work, 1, n, {name_a});
        return r.file();
    };
    for (const Case& c : cases) {
        const std::string given = report_of(c.values);
        if (!c.first_line.empty()) {
            EXPECT_NE(given.find(line(c.first_line)), std::string::npos) << given;
        }
        for (const Copy& copy : copies) {
            std::vector<double> values = c.values;
            for (double& v : values) {
                const double w = std::ldexp(v + copy.shift, copy.power);
                ASSERT_EQ(std::ldexp(w, -copy.power) - copy.shift, v) << copy.what;
                v = w;
            }
            if (copy.reverse) std::reverse(values.begin(), values.end());
            EXPECT_EQ(report_of(values), given) << copy.what;
        }
    }
}

}  // namespace
}  // namespace tavrin
