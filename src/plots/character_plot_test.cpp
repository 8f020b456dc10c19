#include "plots/character_plot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plots/plot_test_support.h"

namespace tavrin {
namespace {

using fakes::lines_of;
using fakes::ReportToFile;

struct Points {
    std::vector<double> x, observed, fitted;
    void add(double xi, double observed_i, double fitted_i) {
        x.push_back(xi);
        observed.push_back(observed_i);
        fitted.push_back(fitted_i);
    }
    int n() const { return static_cast<int>(x.size()); }
};

std::vector<std::string> plot(ReportToFile& out, const Points& p, double fraction, int iterations,
                              int kind, char symbol = 'O') {
    print_fit_plot(out.report, p.observed.data(), p.fitted.data(), p.x.data(), p.n(), fraction,
                   iterations, kind, "  WEIGHT    ", "  HEIGHT    ", symbol);
    return lines_of(out.file());
}

// A complete LOWESS plot worked out by hand.
//
// x spans 0..4 and the plotted values 1..10. With sx = 51 x 0.999999 =
// 50.99994832... the x values 0, 1, 2, 3, 4 fall in columns 1, 13, 26, 39, 51;
// with sy = 19 x 0.999999 = 18.99998074... the values 1, 2, 3, 4, 5.5, 6, 8,
// 9, 10 fall in rows 1, 3, 5, 7, 10, 11, 15, 17, 19 (for 4: 3/9 x sy + 1 =
// 7.33, row 7). Point by point (column, observed row, fitted row):
//   1 (1, 1, 3)    cell (1,1) becomes "+", curve at (3,1)
//   2 (1, 1, 3)    cell (1,1) becomes "2", curve at (3,1) again
//   3 (13, 7, 7)   cell (7,13) becomes "+", then the curve overwrites it
//   4 (13, 7, 15)  cell (7,13) shows the curve: skipped, (15,13) stays blank
//   5 (26, 19, 10) "+" at (19,26), curve at (10,26)
//   6 (39, 17, 11) "+" at (17,39), curve at (11,39)
//   7 (51, 5, 10)  "+" at (5,51), curve at (10,51)
//   8 (51, 5, 10)  "2" at (5,51), curve at (10,51)
// Labels: G13.7 of 10 is " 10.00000    ", of 1 " 1.000000    ", of 0
// " .0000000    ", of 4 " 4.000000    "; F4.2 of 0.3 is " .30". The report
// file keeps column 1 (the blank of the vertical-movement control) and drops
// trailing blanks.
TEST(CharacterPlotTest, WorkedLowessExample) {
    Points p;
    p.add(0, 1, 2);
    p.add(0, 1, 2);
    p.add(1, 4, 4);
    p.add(1, 4, 8);
    p.add(2, 10, 5.5);
    p.add(3, 9, 6);
    p.add(4, 3, 5.5);
    p.add(4, 3, 5.5);
    const std::vector<std::string> expected = {
        "                  Y:   WEIGHT     vs. X:   HEIGHT        (f = .30)",
        "                ---------------------------------------------------",
        "  10.00000     |                         +                         |",
        "               |                                                   |",
        "               |                                      +            |",
        "               |                                                   |",
        "               |                                                   |",
        "               |                                                   |",
        "               |                                                   |",
        "               |                                                   |",
        "               |                                      O            |",
        "               |                         O                        O|",
        "               |                                                   |",
        "               |                                                   |",
        "               |            O                                      |",
        "               |                                                   |",
        "               |                                                  2|",
        "               |                                                   |",
        "               |O                                                  |",
        "               |                                                   |",
        "  1.000000     |2                                                  |",
        "                ---------------------------------------------------",
        "               .0000000        Robust fit (2 iterations)    4.000000",
    };
    ReportToFile out;
    EXPECT_EQ(plot(out, p, 0.3, 2, fit_plot_lowess), expected);

    // The screen shows the same lines without their control column.
    std::vector<std::string> on_screen;
    for (const std::string& line : expected) on_screen.push_back(line.substr(1));
    EXPECT_EQ(lines_of(out.console.screen()), on_screen);
}

// What each kind adds around the grid: the heading above it and the X-axis
// line below it.
TEST(CharacterPlotTest, HeadingAndAxisLineByKind) {
    struct Case {
        int kind;
        int iterations;
        const char* heading;  // nullptr: the first line is the top border
        const char* axis;     // nullptr: the last line is the bottom border
        std::size_t line_count;
    };
    const Case cases[] = {
        {fit_plot_lowess, 0, "                  Y:   WEIGHT     vs. X:   HEIGHT        (f = .50)",
         "               1.000000             Non-robust fit          2.000000", 23},
        {fit_plot_lowess, 2, "                  Y:   WEIGHT     vs. X:   HEIGHT        (f = .50)",
         "               1.000000        Robust fit (2 iterations)    2.000000", 23},
        // An iteration count of 10 overflows the I1 field.
        {fit_plot_lowess, 10, "                  Y:   WEIGHT     vs. X:   HEIGHT        (f = .50)",
         "               1.000000        Robust fit (* iterations)    2.000000", 23},
        {fit_plot_isotone, 2, "                  Y:   WEIGHT     vs. X:   HEIGHT", nullptr, 22},
        {3, 2, nullptr, nullptr, 21},
    };
    const std::string border = std::string(16, ' ') + std::string(51, '-');
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << ", iterations " << c.iterations);
        Points p;
        p.add(1, 1, 1.5);
        p.add(2, 3, 2.5);
        ReportToFile out;
        std::vector<std::string> lines = plot(out, p, 0.5, c.iterations, c.kind);
        ASSERT_EQ(lines.size(), c.line_count);
        EXPECT_EQ(lines.front(), c.heading ? c.heading : border);
        EXPECT_EQ(lines.back(), c.axis ? c.axis : border);
    }
}

// " Degenerate data set." goes to the screen only; nothing reaches the report.
TEST(CharacterPlotTest, DegenerateDataWritesOnlyTheScreenMessage) {
    struct Case {
        const char* what;
        Points points;
    };
    Points one;
    one.add(1, 2, 3);
    Points same_x;
    same_x.add(5, 1, 2);
    same_x.add(5, 3, 4);
    Points same_values;
    same_values.add(1, 7, 7);
    same_values.add(2, 7, 7);
    same_values.add(3, 7, 7);
    const Case cases[] = {
        {"n = 1", one}, {"all x equal", same_x}, {"all values equal", same_values}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportToFile out;
        EXPECT_TRUE(plot(out, c.points, 0.5, 2, fit_plot_lowess).empty());
        // The message's leading blank is its vertical-movement control.
        EXPECT_EQ(out.console.screen(), "Degenerate data set.");
    }
}

// The cell of one column that k points fall in, none of them on the curve.
TEST(CharacterPlotTest, CountsShowAsDigitsThenAsterisk) {
    struct Case {
        int points;
        char shown;
    };
    const Case cases[] = {{1, '+'}, {2, '2'}, {5, '5'}, {9, '9'}, {10, '*'}, {11, '*'}, {25, '*'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        Points p;
        // Observed at the bottom of column 1, the curve at the top.
        for (int i = 0; i < c.points; ++i) p.add(0, 0, 1);
        p.add(1, 0, 1);
        ReportToFile out;
        std::vector<std::string> lines = plot(out, p, 0.5, 0, fit_plot_isotone);
        ASSERT_EQ(lines.size(), 22u);
        const std::string& row1 = lines[20];
        const std::string& row19 = lines[2];
        // Grid column k stands in column 16 + k of the line (index 15 + k).
        EXPECT_EQ(row1[16], c.shown);
        EXPECT_EQ(row1[66], '+');
        EXPECT_EQ(row19[16], 'O');
        EXPECT_EQ(row19[66], 'O');
    }
}

// The curve symbol is whatever SYMBOL chose; the skip rule looks for that
// symbol, not for "O".
TEST(CharacterPlotTest, SkipRuleUsesTheChosenSymbol) {
    Points p;
    p.add(0, 0, 0);  // counted, then overwritten by the curve: shows "#"
    p.add(0, 0, 1);  // observed cell shows "#": skipped, row 19 stays blank
    p.add(1, 1, 1);  // "+" overwritten by "#"
    ReportToFile out;
    std::vector<std::string> lines = plot(out, p, 0.5, 0, fit_plot_isotone, '#');
    ASSERT_EQ(lines.size(), 22u);
    EXPECT_EQ(lines[2], "  1.000000     |" + std::string(50, ' ') + "#|");
    EXPECT_EQ(lines[20], "  .0000000     |#" + std::string(50, ' ') + "|");
}

// Where values land, including the reading of the single-precision factor.
TEST(CharacterPlotTest, CellOfValue) {
    struct Case {
        double value, low, high;
        int cells;
        int expected;
    };
    const Case cases[] = {
        {0.0, 0.0, 1.0, 19, 1},
        {1.0, 0.0, 1.0, 19, 19},
        {1.0, 0.0, 1.0, 51, 51},
        {-3.0, -3.0, 7.0, 51, 1},
        {7.0, -3.0, 7.0, 51, 51},
        {0.5, 0.0, 1.0, 19, 10},  // 9.4999904 + 1
        {0.5, 0.0, 1.0, 51, 26},  // 25.4999742 + 1
        // 18 / 19 sits exactly on no boundary: 18/19 x sy = 17.99998... + 1.
        {18.0 / 19.0, 0.0, 1.0, 19, 18},
        // The factor is 0.999999 rounded to single precision (0.99999898672...),
        // widened, and multiplied by 19 in 64 bits: sy = 18.9999807477. This
        // value lies above 18 / sy only if sy were 19 x 0.999999 in 64 bits
        // (18.999981) or the product were rounded to single (18.9999809), where
        // it would be row 19.
        {0.947369375, 0.0, 1.0, 19, 18},
        {0.947369382, 0.0, 1.0, 19, 19},
        // Values off the range (a caller's unsorted x) stay on the grid.
        {-1.0, 0.0, 1.0, 19, 1},
        {2.0, 0.0, 1.0, 19, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.value << " in [" << c.low << ", " << c.high << "]");
        EXPECT_EQ(fit_plot_cell(c.value, c.low, c.high, c.cells), c.expected);
    }
}

}  // namespace
}  // namespace tavrin
