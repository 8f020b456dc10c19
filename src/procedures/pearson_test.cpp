#include "procedures/pearson.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "memory_report.h"

namespace tavrin {
namespace {

using Report = testing::MemoryReport;

std::string blanks(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}

std::string line(const std::string& text) {
    return text + "\r\n";
}

// Names as the command reader stores them: the stem ends in column 8.
const std::vector<std::string> names = {"      V1    ", "      V2    ", "      V3    ",
                                        "      V4    "};

std::string run(const std::vector<std::vector<double>>& columns) {
    Report r;
    WorkArea work;
    int k = static_cast<int>(columns.size());
    work.set_columns_per_case(k);
    int n = static_cast<int>(columns[0].size());
    work.take_rows(n);
    for (int j = 0; j < k; ++j) {
        for (int i = 0; i < n; ++i) work.column(j + 1)[i] = columns[static_cast<std::size_t>(j)][i];
    }
    dependent_correlations(r.report, work, n, k, {names.begin(), names.begin() + k});
    return r.file();
}

std::string test_line(int a, int b, int c, int d, const std::string& p) {
    auto name = [](int i) { return names[static_cast<std::size_t>(i - 1)]; };
    return line(blanks(4) + "r(" + name(a) + "," + name(b) + ") = r(" + name(c) + "," + name(d) +
                ")" + blanks(5) + p);
}

// r12 = .8, r13 = .6 and r23 = 0; P values from the pooled z with the exact
// normal tail.
TEST(PearsonReport, ThreeVariablesAsLaidOut) {
    std::string report = run({{1, 2, 3, 4}, {1, 3, 2, 4}, {2, 1, 4, 3}});
    std::string mean_line = blanks(3) + "     2.5000" + blanks(3) + "     1.2910";
    EXPECT_EQ(report,
              line(blanks(31) + "Sample Size =    4") + line(" ") +
                  line(blanks(31) + "Mean" + blanks(12) + "SD") +
                  line(blanks(10) + names[0] + mean_line) +
                  line(blanks(10) + names[1] + mean_line) +
                  line(blanks(10) + names[2] + mean_line) + line(" ") +
                  line(blanks(28) + "Correlation Coefficients") +
                  line(blanks(27) + names[0] + blanks(3) + "      V2") +
                  line(blanks(10) + names[1] + blanks(6) + "  .8000") +
                  line(blanks(10) + names[2] + blanks(6) + "  .6000" + blanks(8) + "  .0000") +
                  line(" ") + line(blanks(2) + "H0:" + blanks(62) + "P-value") +
                  test_line(2, 1, 3, 1, " .7764") + test_line(1, 2, 3, 2, " .2510") +
                  test_line(1, 3, 2, 3, " .2934"));
}

TEST(PearsonReport, FourVariablesGiveTheThreeDisjointTests) {
    std::string report =
        run({{1, 2, 3, 4, 5, 6}, {2, 1, 4, 3, 6, 5}, {1, 3, 2, 5, 4, 6}, {6, 5, 4, 3, 2, 1.5}});
    std::string sd = blanks(3) + "     1.8708";
    EXPECT_NE(report.find(line(blanks(10) + names[3] + blanks(3) + "     3.5833" + blanks(3) +
                               "     1.7440")),
              std::string::npos)
        << report;
    EXPECT_NE(
        report.find(line(blanks(27) + names[0] + blanks(3) + names[1] + blanks(3) + "      V3") +
                    line(blanks(10) + names[1] + blanks(6) + "  .8286") +
                    line(blanks(10) + names[2] + blanks(6) + "  .8857" + blanks(8) + "  .4857") +
                    line(blanks(10) + names[3] + blanks(6) + " -.9961" + blanks(8) + " -.8428" +
                         blanks(8) + " -.8735") +
                    line(" ") + line(blanks(2) + "H0:" + blanks(62) + "P-value") +
                    test_line(1, 2, 3, 4, " .0380") + test_line(1, 3, 2, 4, " .0300") +
                    test_line(1, 4, 2, 3, " .0054")),
        std::string::npos)
        << report;
}

TEST(PearsonReport, ChecksInOrderEachEndingTheReport) {
    struct Case {
        std::vector<std::vector<double>> columns;
        std::string message;
    };
    const Case cases[] = {
        // The leading blank is carriage control, so the whole sentence shows.
        {{{1, 2, 3}, {3, 1, 2}, {2, 2, 1}}, " There are fewer than 4 observations."},
        // Equal values whose mean is not exact in binary: still no spread.
        {{{1, 2, 3, 4, 5, 6}, {.1, .1, .1, .1, .1, .1}, {5, 6, 9, 1, 2, 2}, {7, 7, 7, 7, 7, 7}},
         " Variable       V2     is degenerate."},
        // A degenerate variable is named before an earlier collinear pair.
        {{{1, 2, 3, 4}, {3, 1, 4, 2}, {1, 2, 3, 4}, {7, 7, 7, 7}},
         " Variable       V4     is degenerate."},
        // V3 = 2 V1 + 0.3 in decimal: r = .9999999999999998 in binary.
        {{{1.3, 2.2, 4.1, 7.7, 3.9, 5.5}, {2, 3, 1, 5, 4, 4}, {2.9, 4.7, 8.5, 15.7, 8.1, 11.3}},
         " Variables       V3     and       V1     are collinear."},
        // The later variable is named first, also for r = -1.
        {{{1, 2, 3, 4}, {3, 1, 4, 2}, {1, 2, 3, 4}},
         " Variables       V3     and       V1     are collinear."},
        {{{1, 2, 3, 4}, {3, 1, 4, 2}, {-3, -1, -4, -2}, {1, 2, 1, 2}},
         " Variables       V3     and       V2     are collinear."},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.columns), line(c.message));
}

// Correlations and their tests do not depend on each variable's origin and
// unit, nor on the order of the cases: copies of the data shifted by an
// offset, scaled by powers of two (each variable by its own), brought to
// values near 1.5E308 or to subnormal values, and reordered must show the
// correlation rows and P values of the data themselves (those of the two
// tests above), and the checks must name the same variables.
struct Copy {
    const char* what;
    double (*value)(int, double);  // of variable j (from 0)
    bool reverse = false;
};

const Copy copies[] = {
    {"as given", [](int, double v) { return v; }},
    // (At 1E15 values 1 to 4 apart lie within ten units of their last place:
    // essentially constant.)
    {"+ 1E12", [](int, double v) { return v + 1e12; }},
    {"- 2^45", [](int, double v) { return v - 0x1p45; }},
    {"+ 1E6 j", [](int j, double v) { return v + 1e6 * j; }},
    {"* 2^60", [](int, double v) { return std::ldexp(v, 60); }},
    {"* 2^-600", [](int, double v) { return std::ldexp(v, -600); }},
    {"* 2^(300 j)", [](int j, double v) { return std::ldexp(v, 300 * j - 600); }},
    {"near 1.5E308", [](int, double v) { return std::ldexp(v - 3.5, 1022); }},
    {"subnormal", [](int, double v) { return std::ldexp(v - 3.5, -1060); }},
    {"reversed", [](int, double v) { return v; }, true},
};

std::vector<std::vector<double>> copy_of(const std::vector<std::vector<double>>& columns,
                                         const Copy& c) {
    std::vector<std::vector<double>> out = columns;
    for (std::size_t j = 0; j < out.size(); ++j) {
        for (double& v : out[j]) v = c.value(static_cast<int>(j), v);
        if (c.reverse) std::reverse(out[j].begin(), out[j].end());
    }
    return out;
}

TEST(PearsonReport, CorrelationsAndChecksIgnoreOriginUnitAndOrder) {
    struct Case {
        std::vector<std::vector<double>> columns;
        std::string shown;  // from the correlation heading on, or the check's line
    };
    const Case cases[] = {
        {{{1, 2, 3, 4}, {1, 3, 2, 4}, {2, 1, 4, 3}},
         line(blanks(10) + names[1] + blanks(6) + "  .8000") +
             line(blanks(10) + names[2] + blanks(6) + "  .6000" + blanks(8) + "  .0000") +
             line(" ") + line(blanks(2) + "H0:" + blanks(62) + "P-value") +
             test_line(2, 1, 3, 1, " .7764") + test_line(1, 2, 3, 2, " .2510") +
             test_line(1, 3, 2, 3, " .2934")},
        {{{1, 2, 3, 4, 5, 6}, {2, 1, 4, 3, 6, 5}, {1, 3, 2, 5, 4, 6}, {6, 5, 4, 3, 2, 1.5}},
         line(blanks(10) + names[1] + blanks(6) + "  .8286") +
             line(blanks(10) + names[2] + blanks(6) + "  .8857" + blanks(8) + "  .4857") +
             line(blanks(10) + names[3] + blanks(6) + " -.9961" + blanks(8) + " -.8428" +
                  blanks(8) + " -.8735") +
             line(" ") + line(blanks(2) + "H0:" + blanks(62) + "P-value") +
             test_line(1, 2, 3, 4, " .0380") + test_line(1, 3, 2, 4, " .0300") +
             test_line(1, 4, 2, 3, " .0054")},
        {{{1, 2, 3, 4}, {3, 1, 4, 2}, {-3, -1, -4, -2}, {1, 2, 1, 2}},
         line(" Variables       V3     and       V2     are collinear.")},
        {{{1, 2, 3, 4, 5}, {2, 2, 2, 2, 2}, {5, 1, 4, 2, 3}},
         line(" Variable       V2     is degenerate.")},
    };
    for (const Case& c : cases) {
        for (const Copy& copy : copies) {
            const auto columns = copy_of(c.columns, copy);
            bool finite = true;
            for (const auto& column : columns) {
                for (double v : column) finite = finite && std::isfinite(v);
            }
            if (!finite) continue;  // beyond the largest double
            const std::string report = run(columns);
            EXPECT_NE(report.find(c.shown), std::string::npos) << copy.what << "\n" << report;
        }
    }
}

// Means move with an offset and a scaling, SDs with a scaling only.
TEST(PearsonReport, MeansShiftAndSdsScale) {
    const std::vector<std::vector<double>> columns = {{1, 2, 3, 4}, {1, 3, 2, 4}, {2, 1, 4, 3}};
    struct Case {
        Copy copy;
        std::string mean_and_sd;  // 2.5 and sqrt(5/3) = 1.29099 transformed
    };
    const Case cases[] = {
        {{"+ 1000", [](int, double v) { return v + 1000; }}, "  1002.5000        1.2910"},
        {{"- 2^16", [](int, double v) { return v - 0x1p16; }}, "-65533.5000        1.2910"},
        {{"* 2^4", [](int, double v) { return std::ldexp(v, 4); }}, "    40.0000       20.6559"},
        {{"* 2^-10", [](int, double v) { return std::ldexp(v, -10); }},
         "      .0024         .0013"},
    };
    for (const Case& c : cases) {
        const std::string report = run(copy_of(columns, c.copy));
        EXPECT_NE(report.find(line(blanks(10) + names[0] + blanks(3) + c.mean_and_sd)),
                  std::string::npos)
            << c.copy.what << "\n"
            << report;
    }
}

TEST(PearsonTests, EqualOrUntestableCorrelationsGiveZeroWithPOne) {
    struct Case {
        ZTest test;
        double z;
        double p;
    };
    const Case cases[] = {
        {overlap_test(0.4, 0.4, 0.3, 20), 0.0, 1.0},
        {disjoint_test(0.4, 0.1, 0.2, 0.3, 0.5, 0.4, 20), 0.0, 1.0},
        // 2 - 2c of 0 and below: r-bar = 0 makes c = r_c in the overlap test
        // and r13 r24 + r14 r23 in the disjoint one.
        {overlap_test(0.5, -0.5, 1.0, 20), 0.0, 1.0},
        {overlap_test(0.5, -0.5, 1.5, 20), 0.0, 1.0},
        {disjoint_test(0.5, 1.0, 0.5, 0.5, 1.0, -0.5, 20), 0.0, 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.test.z, c.z);
        EXPECT_EQ(c.test.p, c.p);
    }
    // r = .8 against .6 with r_c = 0: c = -.0049 / .51^2.
    ZTest t = overlap_test(0.8, 0.6, 0.0, 4);
    EXPECT_NEAR(t.z, 0.284044, 1e-6);
    EXPECT_NEAR(t.p, 0.776377, 1e-6);
}

}  // namespace
}  // namespace tavrin
