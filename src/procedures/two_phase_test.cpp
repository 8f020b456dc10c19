// 2PHASE and ZERO on small data sets whose fits were worked out
// independently (least squares of the continuous model, searched over the
// join by brute force), compared line by line with the report layouts.
#include "procedures/two_phase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "memory_report.h"
#include "plots/plot_test_support.h"

namespace tavrin {
namespace {

using fakes::lines_of;

const std::string y_name = "       Y    ";
const std::string x_name = "       X    ";

struct Fit {
    testing::MemoryReport out;
    bool fitted = false;
    std::vector<double> x, y;
    TwoPhaseTotals totals;

    explicit Fit(std::vector<std::string> input = {}, bool to_file = true)
        : out(std::move(input), to_file) {}

    TwoPhaseOutput output(bool monitor, const GraphicsContext* graphics = nullptr) {
        TwoPhaseOutput o{out.report, monitor, std::nullopt};
        if (graphics != nullptr) o.graphics.emplace(*graphics);
        return o;
    }

    // 2PHASE on the data; ZERO R or L after it when `zero` is 'R' or 'L'.
    std::vector<std::string> run(std::vector<double> xs, std::vector<double> ys, bool monitor,
                                 char zero = ' ', const GraphicsContext* graphics = nullptr) {
        x = std::move(xs);
        y = std::move(ys);
        const int n = static_cast<int>(x.size());
        fitted = fit_two_phase(output(monitor, graphics), x.data(), y.data(), n, {y_name, x_name},
                               totals);
        if (zero == 'R') {
            refit_zero_right(output(monitor, graphics), x.data(), y.data(), n, {y_name, x_name},
                             totals);
        } else if (zero == 'L') {
            refit_zero_left(output(monitor, graphics), x.data(), y.data(), n, {y_name, x_name},
                            totals);
        }
        return lines_of(out.file());
    }
};

// A rise and a fall whose separate lines meet at 6.03, inside the gap
// between x = 5 and x = 7.
const std::vector<double> peak_x = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11};
const std::vector<double> peak_y = {1.0, 2.1, 2.9, 4.2, 4.9, 5.1, 4.0, 2.9, 2.1, 1.0};

TEST(TwoPhase, FailuresEndTheCommandWithOneReportLine) {
    struct Case {
        std::vector<double> x, y;
        std::string line;
    };
    const Case cases[] = {
        {{1, 2, 3}, {1, 5, 2}, " Fewer than 4 observations."},
        {{2, 2, 2, 2}, {1, 5, 2, 4}, "        X     takes on only 1 value."},
        {{2, 1, 2, 1}, {1, 5, 2, 4}, "        X     takes on only 2 distinct values."},
        {{1, 1, 1, 3, 3}, {1, 5, 2, 4, 6}, "        X     takes on only 2 distinct values."},
        {{1, 2, 3, 4}, {5, 5, 5, 5}, "        Y     takes on only 1 value."},
        {{4, 1, 3, 2}, {9, 3, 7, 5}, " Relation is within tolerance of linear."},
        // The only split falls between two equal x: nothing is examined.
        {{1, 2, 2, 3}, {1, 3, 2, 5}, " There was no improvement over a linear model."},
    };
    for (const Case& c : cases) {
        Fit f;
        EXPECT_EQ(f.run(c.x, c.y, false), std::vector<std::string>{c.line}) << c.line;
        EXPECT_FALSE(f.fitted) << c.line;
    }
}

TEST(TwoPhase, JoinInsideTheGapReportedWithTheMonitorTable) {
    Fit f;
    const std::vector<std::string> want = {
        "        X[I]           X[I+1]       change pt        delta SS",
        "    2.0000000       3.0000000       3.0000000       10.721660",
        "    3.0000000       4.0000000       4.0000000       15.296790",
        "    4.0000000       5.0000000       5.0000000       18.233470",
        "    5.0000000       7.0000000       6.0300000       20.001636",
        "    7.0000000       8.0000000       7.0000000       18.433470",
        "    8.0000000       9.0000000       8.0000000       14.940346",
        "    9.0000000       10.000000       9.0000000       10.503809",
        "",
        " Y =        Y    ;    X =        X",
        "",
        " Y =    6.020     +    .9900     * (X -    6.030    ),  X <=    6.030",
        "        6.020     +   -1.010     * (X -    6.030    ),  X >     6.030",
        "",
        " Residual SS =   .9400E-01,   df =   6,    Residual MS =   .1567E-01",
        "",
        " Parameter          Estimate     Standard Error",
        "",
        // SE(alpha) of the covariance matrix of the fit (0.092850 worked
        // exactly from J'J of the four parameters).
        " Change value         6.0197            .0928",
        " Slope B0              .9900            .0396",
        " Slope B1            -1.0100            .0396",
        " Change point         6.0300            .0928",
        "",
        " H0: Equal slopes     U = 1276.700   (P value = .0000)",
        " H0:    B0 = 0        t =   25.012   (P value = .0000)",
        " H0:    B1 = 0        t =  -25.517   (P value = .0000)",
    };
    EXPECT_EQ(f.run(peak_x, peak_y, true), want);
    EXPECT_TRUE(f.fitted);
    // The totals ZERO uses again, on axes from the middle x (5) and the
    // least y (1): mean x 6, mean y 3.02, Sxx 110 in the data's units.
    const TwoPhaseTotals& t = f.totals;
    EXPECT_EQ(t.n, 10.0);
    EXPECT_EQ(t.x_axis.origin, 5.0);
    EXPECT_EQ(t.y_axis.origin, 1.0);
    EXPECT_DOUBLE_EQ(5.0 + std::ldexp(t.mean_x, t.x_axis.exponent()), 6.0);
    EXPECT_DOUBLE_EQ(1.0 + std::ldexp(t.mean_y, t.y_axis.exponent()), 3.02);
    EXPECT_DOUBLE_EQ(std::ldexp(t.sxx, 2 * t.x_axis.exponent()), 110.0);
}

TEST(TwoPhase, DataFarFromZeroGiveTheSameFit) {
    std::vector<double> shifted = peak_x;
    for (double& v : shifted) v += 1e7;
    Fit f;
    std::vector<std::string> lines = f.run(shifted, peak_y, false, 'R');
    auto shows = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(shows(" Residual SS =   .9400E-01,   df =   6,    Residual MS =   .1567E-01"));
    EXPECT_TRUE(shows(" Change point  10000006.0300            .0928"));
    EXPECT_TRUE(shows(" Residual SS =   13.83    ,   df =   7,    Residual MS =   1.976"));
    EXPECT_TRUE(shows(" Change point  10000003.5338           1.9022"));
}

TEST(TwoPhase, RightEdgeJoinSetsTheSideFlag) {
    // The last split's lines meet beyond x = 5; the join at 5, the right
    // edge of the gap, improves most, so a case at 5 belongs to the right.
    Fit f;
    std::vector<std::string> lines =
        f.run({1, 2, 3, 4, 5, 6}, {1.0, 1.2, 0.8, 1.0, 0.7, 5.0}, true);
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[3], "    4.0000000       5.0000000       5.0000000       8.8047619");
    EXPECT_EQ(lines[7], " Y =    .7800     +   -.8000E-01 * (X -    5.000    ),  X <     5.000");
    EXPECT_EQ(lines[8], "        .7800     +    4.220     * (X -    5.000    ),  X >=    5.000");
}

TEST(TwoPhase, FourCasesLeaveNoDegreesOfFreedomForTheTests) {
    Fit f;
    std::vector<std::string> lines = f.run({1, 2, 3, 4}, {1, 2, 4, 3}, false);
    const std::vector<std::string> tail = {
        // Without degrees of freedom the mean square and the standard errors
        // are undefined: shown as a value too large for the field.
        " Residual SS =   .1667    ,   df =   0,    Residual MS =************",
        "",
        " Parameter          Estimate     Standard Error",
        "",
        " Change value         3.8333*****************",
        " Slope B0             1.5000*****************",
        " Slope B1             -.8333*****************",
        " Change point         3.0000*****************",
        "",
        " H0: Equal slopes     U =     .000   (P value =1.0000)",
        " H0:    B0 = 0        t =     .000   (P value =1.0000)",
        " H0:    B1 = 0        t =     .000   (P value =1.0000)",
    };
    ASSERT_GE(lines.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(tail.size()), lines.end()),
              tail);
}

TEST(TwoPhase, ExactBrokenLineHasNoResidualsToTestWith) {
    Fit f;
    std::vector<std::string> lines =
        f.run({1, 2, 3, 4, 6, 7, 8, 9}, {1, 2, 3, 4, 4, 3, 2, 1}, false);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], " H0: Equal slopes     U =     .000   (P value =1.0000)");
    EXPECT_EQ(lines[lines.size() - 1], " H0:    B1 = 0        t =     .000   (P value =1.0000)");
}

TEST(TwoPhase, TiedOrEqualSlopeSplitsHaveNoMonitorRow) {
    Fit tied;
    std::vector<std::string> lines = tied.run({1, 2, 3, 3, 4, 5, 6}, {1, 2, 3, 4, 4, 3, 2}, true);
    // Splits after x(2) = 2, x(4) = 3 and x(5) = 4; none between the two 3s.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[1].substr(0, 29), "    2.0000000       3.0000000");
    EXPECT_EQ(lines[2].substr(0, 29), "    3.0000000       4.0000000");
    EXPECT_EQ(lines[3].substr(0, 29), "    4.0000000       5.0000000");
    EXPECT_EQ(lines[4], "");

    // Slope 1 on both sides of the split after three cases.
    Fit equal;
    lines = equal.run({1, 2, 3, 4, 5, 6}, {1, 2, 3, 5, 6, 7}, true);
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[1].substr(0, 29), "    2.0000000       3.0000000");
    EXPECT_EQ(lines[2],
              " Unconstrained slopes are equal when the first group contains   3 "
              "observations.");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4].substr(0, 29), "    4.0000000       5.0000000");
    EXPECT_TRUE(equal.fitted);
}

TEST(Zero, RightAndLeftRefitsReportThreeParameters) {
    struct Case {
        char side;
        std::string first_model_line, second_model_line, slope_row, change_point_row;
    };
    const Case cases[] = {
        {'R', " Y =    3.457     +    .9500     * (X -    3.534    ),  X <=    3.534",
         "        3.457                                        ,  X >     3.534",
         " Slope  B0             .9500            .9940",
         " Change point         3.5338           1.9022"},
        {'L', " Y =    3.457                                        ,  X <     8.466",
         "        3.457     +   -.9500     * (X -    8.466    ),  X >=    8.466",
         " Slope  B1            -.9500            .9940",
         " Change point         8.4662           1.9022"},
    };
    for (const Case& c : cases) {
        Fit f;
        std::vector<std::string> lines = f.run(peak_x, peak_y, false, c.side);
        const std::vector<std::string> want = {
            " Y =        Y    ;    X =        X",
            "",
            c.first_model_line,
            c.second_model_line,
            "",
            " Residual SS =   13.83    ,   df =   7,    Residual MS =   1.976",
            "",
            " Parameter          Estimate     Standard Error",
            "",
            " Change value         3.4571            .5313",
            c.slope_row,
            c.change_point_row,
        };
        ASSERT_GE(lines.size(), want.size());
        EXPECT_EQ(
            std::vector<std::string>(lines.end() - static_cast<long>(want.size()), lines.end()),
            want)
            << c.side;
    }
}

TEST(Zero, MonitorShowsTheIntersectionEvenWhenTheJoinIsAtAnEdge) {
    Fit f;
    std::vector<std::string> lines = f.run({1, 2, 3, 4}, {1, 2, 4, 3}, true, 'L');
    // 2PHASE's table and report (20 lines), then ZERO L's one-row table:
    // the lines meet at 5.5, the join is at x(2) = 2.
    ASSERT_GE(lines.size(), 26u);
    EXPECT_EQ(lines[20], "        X[I]           X[I+1]       change pt        delta SS");
    EXPECT_EQ(lines[21], "    2.0000000       3.0000000       5.5000000       2.2727273");
    EXPECT_EQ(lines[25], " Y =    1.818                                        ,  X <     2.000");
}

TEST(TwoPhase, ProgressLinesOnTheScreenOnlyAndOnlyWithoutMonitor) {
    for (bool monitor : {false, true}) {
        Fit f;
        f.run(peak_x, peak_y, monitor, 'R');
        const std::string& screen = f.out.console.screen();
        const std::string steps =
            "Step   1 of   7.   Please stand by...\rStep   2 of   7.   Please stand by...";
        EXPECT_EQ(screen.find(steps) != std::string::npos, !monitor) << screen;
        EXPECT_EQ(f.out.file().find("Step"), std::string::npos);
    }
}

TEST(TwoPhase, PlotAfterThePauseOnlyWhenTheReportGoesToTheScreenOnly) {
    for (bool to_file : {false, true}) {
        fakes::RecordingDisplay display;
        Fit f({"", "", "", ""}, to_file);
        GraphicsContext graphics{display, f.out.screen, GraphicsResolution::hires};
        f.run(peak_x, peak_y, false, 'L', &graphics);
        const bool paused =
            f.out.console.screen().find("[ Press <Enter> to continue ]") != std::string::npos;
        EXPECT_EQ(paused, !to_file);
        // 2PHASE and ZERO L each show their plot and wait for one line.
        EXPECT_EQ(display.shows, to_file ? 0 : 2);
        EXPECT_EQ(f.out.console.reads(), to_file ? 0 : 4);
    }
}

TEST(TwoPhase, RunningSumsMatchTwoPassSums) {
    const double x[] = {1e6 + 1, 1e6 + 4, 1e6 + 2, 1e6 + 8, 1e6 + 5};
    const double y[] = {3, -1, 4, 1, 5};
    GroupSums g;
    for (int i = 0; i < 5; ++i) accumulate_case(x[i], y[i], g);
    // Means 1e6 + 4 and 2.4.
    EXPECT_EQ(g.count, 5);
    EXPECT_DOUBLE_EQ(g.mean_x, 1e6 + 4);
    EXPECT_DOUBLE_EQ(g.mean_y, 2.4);
    EXPECT_NEAR(g.sxx, 9 + 0 + 4 + 16 + 1, 1e-9);
    EXPECT_NEAR(g.syy, 0.36 + 11.56 + 2.56 + 1.96 + 6.76, 1e-9);
    EXPECT_NEAR(g.sxy, -3 * 0.6 + 0 - 2 * 1.6 + 4 * -1.4 + 1 * 2.6, 1e-9);
}

}  // namespace
}  // namespace tavrin
