#include "procedures/johnson_neyman.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <random>
#include <sstream>
#include <vector>

#include "memory_report.h"
#include "output/layout.h"

namespace tavrin {
namespace {

struct Data {
    std::vector<double> y, x, g;
};

std::string report_of(Data d, double alpha = 0.05) {
    testing::MemoryReport r;
    johnson_neyman(r.report, d.y.data(), d.x.data(), d.g.data(), static_cast<int>(d.y.size()),
                   "   SCORE    ", "   HOURS    ", "  METHOD    ", alpha);
    return r.file();
}

const char* const heading =
    " \r\n"
    "                Response     SCORE\r\n"
    "                Carrier      HOURS\r\n"
    "                Grouping    METHOD\r\n"
    " \r\n"
    "                                    Group 1        Group 2\r\n";

// Group 1: x 1, 2, 3, y 1, 2, 2.5 (Sxx 2, Sxy 1.5, SSE 1/24); group 2: x 1, 2,
// 3, y 3, 2, 2 (Sxy -1, SSE 1/6); given in mixed order. F = 15 on 1 and 2 df,
// P = 1 - sqrt(15/17) = .0607; at 95% F_c = 18.513, A < 0 and the roots are
// -.0033 and .5873; at 99% B^2 - AC < 0.
const Data crossing = {{2, 3, 1, 2, 2, 2.5}, {2, 1, 1, 3, 2, 3}, {2, 2, 1, 2, 1, 1}};
const char* const crossing_body =
    "                                       1.0            2.0\r\n"
    " \r\n"
    "                 sample size             3              3\r\n"
    "                 Carrier mean         2.000          2.000\r\n"
    "                 intercept             .333          3.333\r\n"
    "                 slope                 .750          -.500\r\n"
    " \r\n"
    "                 Test of equal slopes [F(P)]      15.00 ( .0607)\r\n";

TEST(JohnsonNeyman, ReportWithTheRegionAtTheLevelOfSize) {
    EXPECT_EQ(report_of(crossing), std::string(heading) + crossing_body +
                                       "      95.0% Confidence Region of Nonsignificance   (    "
                                       "-.003,      .587)\r\n");
    EXPECT_EQ(report_of(crossing, 0.01),
              std::string(heading) + crossing_body +
                  "      99.0% Confidence Region of Nonsignificance cannot be computed.\r\n");

    // Groups -1 and 2.5 of 4 cases, df 4: the upper 1% point of F(1, 4) is
    // 21.198 (t = 4.6041), and the lines differ except between 3.603 and 4.635.
    const Data apart = {{7.0, 1.1, 6.1, 1.9, 4.8, 3.2, 4.1, 3.9},
                        {1, 1, 2, 2, 3, 3, 4, 4},
                        {2.5, -1, 2.5, -1, 2.5, -1, 2.5, -1}};
    EXPECT_EQ(report_of(apart, 0.01),
              std::string(heading) +
                  "                                      -1.0            2.5\r\n"
                  " \r\n"
                  "                 sample size             4              4\r\n"
                  "                 Carrier mean         2.500          2.500\r\n"
                  "                 intercept             .100          8.000\r\n"
                  "                 slope                 .970         -1.000\r\n"
                  " \r\n"
                  "                 Test of equal slopes [F(P)]     315.52 ( .0001)\r\n"
                  "      99.0% Confidence Region of Nonsignificance   (    3.603,     4.635)\r\n");
}

TEST(JohnsonNeyman, LinesThatFitPerfectly) {
    const char* const perfect =
        "              Separate regression lines fit the data perfectly.\r\n";
    // Crossing at x = 2: K = 0 and the region shrinks to the crossing point.
    const Data crossing_lines = {{1, 2, 3, 3, 2, 1}, {1, 2, 3, 1, 2, 3}, {1, 1, 1, 2, 2, 2}};
    const std::string shown = report_of(crossing_lines);
    EXPECT_NE(shown.find(std::string(perfect) +
                         "      95.0% Confidence Region of Nonsignificance   (    2.000,     "
                         "2.000)\r\n"),
              std::string::npos)
        << shown;
    // Parallel lines: A = 0, there are no roots.
    const Data parallel = {{1, 2, 3, 2, 3, 4}, {1, 2, 3, 1, 2, 3}, {1, 1, 1, 2, 2, 2}};
    EXPECT_NE(report_of(parallel).find(
                  std::string(perfect) +
                  "      95.0% Confidence Region of Nonsignificance cannot be computed.\r\n"),
              std::string::npos);

    // Parallel lines through decimal points: the two slopes, computed from
    // different points, may differ in their last places, but not by more
    // than their rounding: equal slopes, as for the binary lines above (the
    // residuals too are within their rounding: a perfect fit, A = 0).
    const Data decimal_parallel = {{0.3 + 0.7 * 1.1, 0.3 + 0.7 * 1.7, 0.3 + 0.7 * 2.9,
                                    1.1 + 0.7 * 1.3, 1.1 + 0.7 * 2.3, 1.1 + 0.7 * 0.6},
                                   {1.1, 1.7, 2.9, 1.3, 2.3, 0.6},
                                   {1, 1, 1, 2, 2, 2}};
    const std::string shown_parallel = report_of(decimal_parallel);
    EXPECT_TRUE(shown_parallel.ends_with(
        std::string(perfect) +
        "      95.0% Confidence Region of Nonsignificance cannot be computed.\r\n"))
        << shown_parallel;

    // Lines through decimal points: y = a + b·x rounded to the nearest reals
    // is not exactly on a line (exact arithmetic on the stored values leaves
    // residuals of about 1E-16 of the deviations). Residuals that small are
    // within the rounding of their computation and count as 0, except where
    // a point's deviations are themselves that small (the first set's middle
    // point lies at its group's mean): then the fit is not perfect and F is
    // beyond its field. Either way the region is the crossing point. Lines
    // through binary fractions are exactly on their lines: a perfect fit,
    // whose B^2 - AC must not be lost to rounding either.
    struct Lines {
        bool exact;
        double a1, b1, x1[3], a2, b2, x2[3];
    };
    const Lines lines[] = {
        {false, 0.8, -1.96, {1.1, 1.3, 1.5}, 0.7, 0.29, {2.3, 1.6, 1.2}},
        {false, 1.4, 1.62, {1.5, 2.9, 1.7}, -1.1, 0.24, {1.4, 0.8, 1.6}},
        {false, 0.3, -2.66, {1.5, 1.5, 1.1}, -1.2, 2.22, {1.0, 1.6, 1.9}},
        {false, 1.7, 1.05, {2.6, 2.1, 1.5}, -0.6, 2.03, {3.0, 0.7, 2.2}},
        {true, 0.75, -1.875, {1.125, 1.25, 1.5}, 0.625, 0.3125, {2.25, 1.5, 1.25}},
        {true, 1.375, 1.625, {1.5, 2.875, 1.75}, -1.125, 0.25, {1.375, 0.75, 1.625}},
        {true, 0.3125, -2.625, {1.5, 1.5, 1.125}, -1.25, 2.25, {1.0, 1.625, 1.875}},
    };
    for (const Lines& l : lines) {
        Data d;
        for (int i = 0; i < 3; ++i) {
            d.x.insert(d.x.end(), {l.x1[i], l.x2[i]});
            d.y.insert(d.y.end(), {l.a1 + l.b1 * l.x1[i], l.a2 + l.b2 * l.x2[i]});
            d.g.insert(d.g.end(), {1, 2});
        }
        const std::string shown = report_of(d);
        const std::string point = edit_fixed(-(l.a1 - l.a2) / (l.b1 - l.b2), 9, 3);
        const std::string region =
            "      95.0% Confidence Region of Nonsignificance   (" + point + ", " + point + ")";
        EXPECT_NE(shown.find(std::string(l.exact ? perfect : "\r\n") + region), std::string::npos)
            << shown;
        if (l.exact) continue;
        EXPECT_TRUE(shown.find(perfect) != std::string::npos ||
                    shown.find("Test of equal slopes [F(P)]    ******* ( .0000)") !=
                        std::string::npos)
            << shown;
    }
}

// The numbers of the carrier means and the region's ends.
std::vector<double> carrier_numbers(const std::string& file) {
    std::vector<double> numbers;
    for (const char* label : {"Carrier mean", "Nonsignificance   ("}) {
        const std::size_t at = file.find(label);
        if (at == std::string::npos) continue;
        std::istringstream in(file.substr(at + std::strlen(label), 30));
        std::string word;
        for (int k = 0; k < 2 && in >> word; ++k) numbers.push_back(std::stod(word));
    }
    return numbers;
}

// Offsets of the response and the carrier, powers of two on both and
// another order of the cases leave the slopes, the test of equal slopes and
// the existence of the region as they are; an offset of the carrier moves
// the region by exactly as much. The data are on a grid of 1/64 below 2^6,
// so that the offsets of 2^40 and the scalings are exact.
TEST(JohnsonNeyman, OffsetScaleAndOrderLeaveTheTestAlone) {
    const Data sets[] = {
        crossing,
        {{7.0, 1.125, 6.125, 1.875, 4.75, 3.25, 4.125, 3.875},
         {1, 1, 2, 2, 3, 3, 4, 4},
         {2.5, -1, 2.5, -1, 2.5, -1, 2.5, -1}},
        // Exactly on two lines crossing at x = 2: a perfect fit.
        {{1, 2, 3, 3, 2, 1}, {1, 2, 3, 1, 2, 3}, {1, 1, 1, 2, 2, 2}},
    };
    struct Transform {
        const char* what;
        double shift_x, shift_y;
        int scale;
        bool reverse;
    };
    const double big = std::ldexp(1.0, 40);
    const Transform transforms[] = {
        {"2^40 added to the response", 0, big, 0, false},
        {"2^40 added to the carrier", big, 0, 0, false},
        {"1024 added to the carrier", 1024, 0, 0, false},
        {"times 2^300", 0, 0, 300, false},
        {"times 2^-300", 0, 0, -300, false},
        {"times 2^600", 0, 0, 600, false},
        {"times 2^-600", 0, 0, -600, false},
        {"reversed", 0, 0, 0, true},
    };
    const std::initializer_list<const char*> invariant = {"slope", "perfectly", "cannot"};
    for (const Data& d : sets) {
        const std::string file = report_of(d);
        for (const Transform& t : transforms) {
            Data moved;
            moved.y = testing::transformed(d.y, t.shift_y, t.scale, t.reverse);
            moved.x = testing::transformed(d.x, t.shift_x, t.scale, t.reverse);
            moved.g = testing::transformed(d.g, 0, 0, t.reverse);  // the group codes stay
            const std::string got = report_of(moved);
            EXPECT_EQ(testing::lines_with(got, invariant), testing::lines_with(file, invariant))
                << t.what << "\n"
                << got;
            if (t.scale == 0 && t.shift_x < 1e6) {
                // The carrier means and the region move with the carrier, to
                // the last place printed.
                std::vector<std::string> expected;
                for (double v : carrier_numbers(file)) {
                    expected.push_back(edit_fixed(v + t.shift_x, 9, 3));
                }
                std::vector<std::string> shown;
                for (double v : carrier_numbers(got)) shown.push_back(edit_fixed(v, 9, 3));
                EXPECT_EQ(shown, expected) << t.what << "\n" << got;
            }
        }
    }
}

TEST(JohnsonNeyman, MessagesThatEndTheAnalysis) {
    const std::string one_group = "  There is only one group.  Analysis terminated.\r\n";
    const std::string too_few =
        " There must be at least 5 observations with at least\r\n"
        "    2 observations per group.\r\n";
    const std::string more = "  There are more than two groups.  Analysis terminated.\r\n";
    const std::string constant = "    HOURS     takes on only 1 value for   METHOD     = ";
    struct Case {
        const char* what;
        Data data;
        std::string message;
    };
    const Case cases[] = {
        {"one group", {{1, 2, 3}, {1, 2, 3}, {4, 4, 4}}, one_group},
        {"one case", {{1}, {1}, {4}}, one_group},
        {"two groups of 2", {{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 1, 2}}, too_few},
        {"groups of 1 and 4", {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {2, 2, 1, 2, 2}}, too_few},
        // Groups 1, 2, 3 of 1, 2, 2 cases fail the count first.
        {"groups of 1, 2, 2", {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {1, 2, 2, 3, 3}}, too_few},
        {"1, 1, 2, 2, 3", {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {3, 2, 1, 2, 1}}, more},
        {"carrier constant in group 1",
         {{1, 2, 3, 4, 5, 6}, {7, 7, 7, 1, 2, 3}, {1, 1, 1, 2.5, 2.5, 2.5}},
         constant + "   1.0\r\n"},
        {"carrier constant in group 2",
         {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 7, 7, 7}, {-1, -1, -1, 2.5, 2.5, 2.5}},
         constant + "   2.5\r\n"},
        {"carrier of 0.1 four times in group 1",
         {{1, 2, 3, 4, 5, 6, 7}, {0.1, 0.1, 0.1, 0.1, 1, 2, 3}, {1, 1, 1, 1, 2, 2, 2}},
         constant + "   1.0\r\n"},
        {"carrier constant in both",
         {{1, 2, 3, 4, 5}, {7, 7, 1, 1, 1}, {1, 1, 2, 2, 2}},
         constant + "   1.0\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(report_of(c.data), c.message) << c.what;
}

// Random data, ties, near-constant carriers and extreme levels: every run
// ends in a report or a message, and nothing prints as nan or inf.
TEST(JohnsonNeyman, NoNumberIsLeftUnguarded) {
    std::mt19937 random(11);
    const double levels[] = {0.05, 0.01, 0.5, 0.99, 1e-9, 1 - 1e-9};
    for (int trial = 0; trial < 300; ++trial) {
        const int n = 5 + trial % 40;
        std::uniform_int_distribution<int> few(0, 1 + trial % 4);
        std::normal_distribution<double> normal(0, trial % 3 ? 1.0 : 1e-8);
        Data d;
        for (int i = 0; i < n; ++i) {
            d.g.push_back(i % 2 ? 1.0 : 2.0);
            d.x.push_back(trial % 5 == 0 ? few(random) : normal(random));
            d.y.push_back(trial % 7 == 0 ? 3.0 : d.x.back() * (i % 2) + normal(random));
        }
        const std::string shown = report_of(d, levels[trial % 6]);
        EXPECT_EQ(shown.find("nan"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("inf"), std::string::npos) << shown;
        EXPECT_TRUE(shown.find("Region of Nonsignificance") != std::string::npos ||
                    shown.find("takes on only 1 value") != std::string::npos)
            << shown;
    }
}

}  // namespace
}  // namespace tavrin
