// 2PHASE and ZERO on small data sets whose fits were worked out
// independently (least squares of the continuous model, searched over the
// join by brute force), compared line by line with the report layouts.
#include "procedures/two_phase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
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

// R's cars (dist against speed) and trees (volume against girth).
const std::vector<double> cars_speed = {4,  4,  7,  7,  8,  9,  10, 10, 10, 11, 11, 12, 12,
                                        12, 12, 13, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15,
                                        16, 16, 17, 17, 17, 18, 18, 18, 18, 19, 19, 19, 20,
                                        20, 20, 20, 20, 22, 23, 24, 24, 24, 24, 25};
const std::vector<double> cars_dist = {2,  10, 4,  22, 16, 10, 18, 26, 34, 17,  28, 14, 20,
                                       24, 28, 26, 34, 34, 46, 26, 36, 60, 80,  20, 26, 54,
                                       32, 40, 32, 40, 50, 42, 56, 76, 84, 36,  46, 68, 32,
                                       48, 52, 56, 64, 66, 54, 70, 92, 93, 120, 85};
const std::vector<double> trees_girth = {
    8.3,  8.6,  8.8,  10.5, 10.7, 10.8, 11.0, 11.0, 11.1, 11.2, 11.3, 11.4, 11.4, 11.7, 12.0, 12.9,
    12.9, 13.3, 13.7, 13.8, 14.0, 14.2, 14.5, 16.0, 16.3, 17.3, 17.5, 17.9, 18.0, 18.0, 20.6};
const std::vector<double> trees_volume = {
    10.3, 10.3, 10.2, 16.4, 18.8, 19.7, 15.6, 18.2, 22.6, 19.9, 24.2, 21.0, 21.4, 21.3, 19.1, 22.2,
    33.8, 27.4, 25.7, 24.9, 34.5, 31.7, 36.3, 38.3, 42.6, 55.4, 55.7, 58.3, 51.5, 51.0, 77.0};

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
    // middle y (2.9): mean x 6, mean y 3.02, Sxx 110 in the data's units.
    const TwoPhaseTotals& t = f.totals;
    EXPECT_EQ(t.n, 10.0);
    EXPECT_EQ(t.x_axis.origin, 5.0);
    EXPECT_EQ(t.y_axis.origin, 2.9);
    EXPECT_DOUBLE_EQ(5.0 + std::ldexp(t.mean_x, t.x_axis.exponent()), 6.0);
    EXPECT_DOUBLE_EQ(2.9 + std::ldexp(t.mean_y, t.y_axis.exponent()), 3.02);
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

    // Slope 1 left of the split after three cases, 1 + d on its right:
    // slopes equal within their rounding (d of 4 units of rounding: one
    // unit in the last place of 6 and two of 7) are equal, slopes 2^-30
    // apart are not, and that split has its row.
    const double eps = std::numeric_limits<double>::epsilon();
    struct Case {
        double d;
        bool equal;
    } cases[] = {{0, true}, {4 * eps, true}, {std::ldexp(1.0, -30), false}};
    for (const Case& c : cases) {
        Fit equal;
        lines = equal.run({1, 2, 3, 4, 5, 6}, {1, 2, 3, 5, 6 + c.d, 7 + 2 * c.d}, true);
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(lines[1].substr(0, 29), "    2.0000000       3.0000000");
        if (c.equal) {
            EXPECT_EQ(lines[2],
                      " Unconstrained slopes are equal when the first group contains   3 "
                      "observations.");
            EXPECT_EQ(lines[3], "");
            EXPECT_EQ(lines[4].substr(0, 29), "    4.0000000       5.0000000");
        } else {
            EXPECT_EQ(lines[2].substr(0, 29), "    3.0000000       4.0000000");
            EXPECT_EQ(lines[3].substr(0, 29), "    4.0000000       5.0000000");
        }
        EXPECT_TRUE(equal.fitted);
    }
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

TEST(TwoPhase, ProgressLinesOnATerminalScreenOnlyAndOnlyWithoutMonitor) {
    for (bool terminal : {true, false}) {
        for (bool monitor : {false, true}) {
            Fit f;
            f.out.console.set_output_terminal(terminal);
            f.run(peak_x, peak_y, monitor, 'R');
            const std::string& screen = f.out.console.screen();
            // The first step and the last: the steps between take less
            // than the second after which the line is redrawn.
            const std::string steps =
                "Step   1 of   7.   Please stand by...\rStep   7 of   7.   Please stand by...\n";
            EXPECT_EQ(screen.find(steps) != std::string::npos, !monitor && terminal) << screen;
            EXPECT_EQ(screen.find("Step") != std::string::npos, !monitor && terminal) << screen;
            EXPECT_EQ(f.out.file().find("Step"), std::string::npos);
        }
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

// ---------------------------------------------------------------------------
// An independent computation of the fits: the continuous model is fitted by
// least squares (normal equations in long double) at every join a split
// offers, the best kept (the earlier of two equal fits), and the standard
// errors taken from MS (J'J)^-1, J the derivatives of the fitted values in
// the parameters, inverted by Gauss-Jordan elimination.

using Real = long double;

// Solves A z = b in place (A p x p, p <= 4) by Gauss-Jordan with pivoting;
// returns the inverse of A in `inverse` as well.
void gauss_jordan(std::vector<std::vector<Real>> a, std::vector<Real>& b,
                  std::vector<std::vector<Real>>* inverse = nullptr) {
    const std::size_t p = b.size();
    std::vector<std::vector<Real>> inv(p, std::vector<Real>(p, 0));
    for (std::size_t i = 0; i < p; ++i) inv[i][i] = 1;
    for (std::size_t k = 0; k < p; ++k) {
        std::size_t pivot = k;
        for (std::size_t r = k + 1; r < p; ++r) {
            if (std::fabs(a[r][k]) > std::fabs(a[pivot][k])) pivot = r;
        }
        std::swap(a[k], a[pivot]);
        std::swap(inv[k], inv[pivot]);
        std::swap(b[k], b[pivot]);
        const Real d = a[k][k];
        for (std::size_t j = 0; j < p; ++j) {
            a[k][j] /= d;
            inv[k][j] /= d;
        }
        b[k] /= d;
        for (std::size_t r = 0; r < p; ++r) {
            if (r == k) continue;
            const Real f = a[r][k];
            for (std::size_t j = 0; j < p; ++j) {
                a[r][j] -= f * a[k][j];
                inv[r][j] -= f * inv[k][j];
            }
            b[r] -= f * b[k];
        }
    }
    if (inverse != nullptr) *inverse = inv;
}

enum class Model { two_phase, zero_right, zero_left };

struct Reference {
    bool found = false;
    int left_cases = 0;
    Real c = 0;
    int side = 0;
    Real alpha = 0, beta1 = 0, beta2 = 0;  // the flat segment's slope is 0
    Real rss = 0, ms = 0, explained = 0;   // explained: RSSlin (or Syy) - RSS
    int df = 0;
    std::vector<Real> se;  // alpha, the free slopes, c
};

// The least-squares fit of the model at a split and join: its parameters
// (alpha, then the free slopes) and residual sum of squares.
Real fit_at(const std::vector<Real>& x, const std::vector<Real>& y, int left_cases, Real c,
            Model model, std::vector<Real>& theta) {
    const bool free_left = model != Model::zero_left, free_right = model != Model::zero_right;
    auto row = [&](std::size_t i) {
        std::vector<Real> r{1};
        const bool left = static_cast<int>(i) < left_cases;
        if (free_left) r.push_back(left ? x[i] - c : 0);
        if (free_right) r.push_back(left ? 0 : x[i] - c);
        return r;
    };
    const std::size_t p = row(0).size();
    std::vector<std::vector<Real>> a(p, std::vector<Real>(p, 0));
    std::vector<Real> b(p, 0);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const std::vector<Real> r = row(i);
        for (std::size_t j = 0; j < p; ++j) {
            b[j] += r[j] * y[i];
            for (std::size_t k = 0; k < p; ++k) a[j][k] += r[j] * r[k];
        }
    }
    gauss_jordan(a, b);
    theta = b;
    Real rss = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const std::vector<Real> r = row(i);
        Real fitted = 0;
        for (std::size_t j = 0; j < p; ++j) fitted += r[j] * theta[j];
        rss += (y[i] - fitted) * (y[i] - fitted);
    }
    return rss;
}

// The separate least-squares line of cases [from, to).
struct Line {
    Real mean_x = 0, mean_y = 0, sxx = 0, slope = 0;
};
Line line_of(const std::vector<Real>& x, const std::vector<Real>& y, int from, int to) {
    Line l;
    const Real m = to - from;
    for (int i = from; i < to; ++i) {
        l.mean_x += x[i] / m;
        l.mean_y += y[i] / m;
    }
    Real sxy = 0;
    for (int i = from; i < to; ++i) {
        l.sxx += (x[i] - l.mean_x) * (x[i] - l.mean_x);
        sxy += (x[i] - l.mean_x) * (y[i] - l.mean_y);
    }
    l.slope = l.sxx > 0 ? sxy / l.sxx : 0;
    return l;
}

Reference reference_fit(std::vector<double> xd, std::vector<double> yd, Model model) {
    std::vector<std::size_t> order(xd.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return xd[a] < xd[b]; });
    std::vector<Real> x, y;
    for (std::size_t i : order) {
        x.push_back(xd[i]);
        y.push_back(yd[i]);
    }
    const int n = static_cast<int>(x.size());
    const Line all = line_of(x, y, 0, n);
    Real syy = 0;
    for (Real v : y) syy += (v - all.mean_y) * (v - all.mean_y);
    const Real base = model == Model::two_phase ? syy - all.slope * all.slope * all.sxx : syy;
    // Equal fits reached from two splits differ only by the rounding of long
    // double sums; the earlier is kept.
    const Real tie = 1e-13L * syy;
    Reference best;
    Real best_rss = base;
    for (int i = 2; i <= n - 2; ++i) {
        if (x[i] == x[i - 1]) continue;
        const Line l = line_of(x, y, 0, i), r = line_of(x, y, i, n);
        Real x_star = 0;
        if (model == Model::two_phase) {
            if (!(l.sxx > 0) || !(r.sxx > 0) || std::fabs(l.slope - r.slope) < 1e-12L) continue;
            x_star = ((r.mean_y - r.slope * r.mean_x) - (l.mean_y - l.slope * l.mean_x)) /
                     (l.slope - r.slope);
        } else {
            const Line& sloped = model == Model::zero_right ? l : r;
            const Line& flat = model == Model::zero_right ? r : l;
            if (!(sloped.sxx > 0) || std::fabs(sloped.slope) < 1e-12L) continue;
            x_star = sloped.mean_x + (flat.mean_y - sloped.mean_y) / sloped.slope;
        }
        std::vector<std::pair<Real, int>> joins;
        if (x[i - 1] <= x_star && x_star <= x[i]) {
            joins = {{x_star, 0}};
        } else {
            joins = {{x[i - 1], 0}, {x[i], 1}};
        }
        for (auto [c, side] : joins) {
            std::vector<Real> theta;
            const Real rss = fit_at(x, y, i, c, model, theta);
            if (!(rss < best_rss - tie)) continue;
            best_rss = rss;
            best.found = true;
            best.left_cases = i;
            best.c = c;
            best.side = side;
            best.alpha = theta[0];
            best.beta1 = model == Model::zero_left ? 0 : theta[1];
            best.beta2 = model == Model::zero_right ? 0 : theta.back();
        }
    }
    if (!best.found) return best;
    std::vector<Real> theta;
    best.rss = fit_at(x, y, best.left_cases, best.c, model, theta);
    best.explained = base - best.rss;
    const int p = model == Model::two_phase ? 4 : 3;
    best.df = n - p;
    best.ms = best.rss / best.df;
    // J: d fitted / d (alpha, free slopes, c).
    std::vector<std::vector<Real>> jj(p, std::vector<Real>(p, 0));
    for (int i = 0; i < n; ++i) {
        const bool left = i < best.left_cases;
        std::vector<Real> r{1};
        if (model != Model::zero_left) r.push_back(left ? x[i] - best.c : 0);
        if (model != Model::zero_right) r.push_back(left ? 0 : x[i] - best.c);
        r.push_back(-(left ? best.beta1 : best.beta2));
        for (int j = 0; j < p; ++j) {
            for (int k = 0; k < p; ++k) jj[j][k] += r[j] * r[k];
        }
    }
    std::vector<Real> unused(p, 0);
    std::vector<std::vector<Real>> inverse;
    gauss_jordan(jj, unused, &inverse);
    for (int j = 0; j < p; ++j) best.se.push_back(std::sqrt(best.ms * inverse[j][j]));
    return best;
}

// A printed field: its value, or asterisks.
struct Field {
    bool stars = false;
    double value = 0;
};

Field field(const std::string& line, std::size_t at, std::size_t width) {
    std::string text = line.substr(at, width);
    Field f;
    if (text.find('*') != std::string::npos) {
        f.stars = text.find_first_not_of('*') == std::string::npos;
        return f;
    }
    // The exponent form without its letter (.9400+159) reads with one put back.
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    const std::size_t sign = text.find_last_of("+-");
    if (sign != std::string::npos && sign > 0 && text[sign - 1] != 'E') text.insert(sign, "E");
    f.value = std::stod(text);
    return f;
}

// Does the value fit Fw.d?
bool fits_fixed(Real v, int w, int d) {
    const Real a = std::fabs(v) + 0.5L * std::pow(10.0L, -d);
    const int int_digits = a < 1 ? 0 : static_cast<int>(std::floor(std::log10(a))) + 1;
    return int_digits + 1 + d + (v < 0 ? 1 : 0) <= w;
}

// The printed field agrees with v to half a unit in its last place, or is
// asterisks when the value cannot be shown in Fw.d (decimals d; d < 0 for
// G12.4).
::testing::AssertionResult shows(const std::string& line, std::size_t at, std::size_t width,
                                 int decimals, Real v) {
    const Field f = field(line, at, width);
    // A value beyond the range of doubles overflows, as a sum that
    // overflows does: shown as asterisks.
    const bool too_large = std::fabs(v) > std::numeric_limits<double>::max();
    if (too_large || (decimals >= 0 && !fits_fixed(v, static_cast<int>(width), decimals))) {
        if (f.stars) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "want asterisks for " << static_cast<double>(v) << " in: " << line;
    }
    if (f.stars) {
        return ::testing::AssertionFailure()
               << "asterisks for " << static_cast<double>(v) << " in: " << line;
    }
    Real unit = std::pow(10.0L, -decimals);
    if (decimals < 0) {
        const Real a = std::max(std::fabs(v), static_cast<Real>(std::fabs(f.value)));
        unit = a == 0 ? 1e-4L : std::pow(10.0L, std::floor(std::log10(a)) + 1 - 4);
    }
    const Real slack = 0.5L * unit * (1 + 1e-6L) + 1e-12L * std::fabs(v);
    if (std::fabs(f.value - v) <= slack) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "want " << static_cast<double>(v) << " in: " << line;
}

// A change of units and origin and an order of the cases.
struct Transform {
    std::string name;
    double ax = 1, bx = 0, ay = 1, by = 0;
    int order = 0;  // 0 as given, 1 reversed, 2 shuffled
};

struct DataSet {
    std::string name;
    std::vector<double> x, y;
};

std::vector<DataSet> data_sets() {
    return {
        {"peak", peak_x, peak_y},
        {"cars", cars_speed, cars_dist},
        {"trees", trees_girth, trees_volume},
        // The join at the right edge of the gap after five cases.
        {"right edge", {1, 2, 3, 4, 5, 6}, {1.0, 1.2, 0.8, 1.0, 0.7, 5.0}},
        // The best join lies on x = 5, reached from the splits after four
        // (right edge) and five cases (left edge) alike: the earlier is kept.
        {"tie", {1, 2, 3, 4, 5, 6, 7}, {8, 5.5, 3.5, 2, 0.5, -3.5, -6}},
    };
}

std::vector<Transform> transforms() {
    const double big = std::ldexp(1.0, 45);
    return {
        {"as given"},
        {"x * 1E38", 1e38},
        {"x * 1E-44", 1e-44},
        {"y * 1E80", 1, 0, 1e80},
        {"x * 2^-10, y * 2^20", std::ldexp(1.0, -10), 0, std::ldexp(1.0, 20)},
        {"x + 2^45", 1, big},
        {"y + 2^45", 1, 0, 1, big},
        {"x * 2^-600, y * 2^600", std::ldexp(1.0, -600), 0, std::ldexp(1.0, 600)},
        {"x * 2^300, y * 2^-300", std::ldexp(1.0, 300), 0, std::ldexp(1.0, -300)},
        {"x + 1E6, reversed", 1, 1e6, 1, 0, 1},
        {"shuffled", 1, 0, 1, 0, 2},
    };
}

// The reports of 2PHASE, ZERO R and ZERO L on one data set, split apart.
std::vector<std::vector<std::string>> three_reports(std::vector<double> x, std::vector<double> y) {
    testing::MemoryReport out;
    const TwoPhaseOutput o{out.report, false, std::nullopt};
    TwoPhaseTotals totals;
    const int n = static_cast<int>(x.size());
    fit_two_phase(o, x.data(), y.data(), n, {y_name, x_name}, totals);
    refit_zero_right(o, x.data(), y.data(), n, {y_name, x_name}, totals);
    refit_zero_left(o, x.data(), y.data(), n, {y_name, x_name}, totals);
    std::vector<std::vector<std::string>> reports;
    for (const std::string& line : lines_of(out.file())) {
        if (line.rfind(" Y =        Y    ;", 0) == 0) reports.emplace_back();
        if (!reports.empty()) reports.back().push_back(line);
    }
    return reports;
}

// Checks one report (lines from the names line on) against the reference,
// moved by the transformation.
void check_report(const std::vector<std::string>& r, const Reference& ref, Model model,
                  const Transform& t, const std::string& where) {
    SCOPED_TRACE(where);
    const int rows = model == Model::two_phase ? 4 : 3;
    ASSERT_GE(r.size(), 8u + rows);
    const Real sx = t.ax, sy = t.ay;
    const Real alpha = sy * ref.alpha + t.by, c = sx * ref.c + t.bx;
    const Real beta1 = ref.beta1 * sy / sx, beta2 = ref.beta2 * sy / sx;
    // The model lines: alpha, slope, c and the side of a case at c.
    const std::string& first = r[2];
    const std::string& second = r[3];
    EXPECT_TRUE(shows(first, 5, 12, -1, alpha));
    EXPECT_TRUE(shows(second, 5, 12, -1, alpha));
    if (model != Model::zero_left) {
        EXPECT_TRUE(shows(first, 20, 12, -1, beta1));
    }
    if (model != Model::zero_right) {
        EXPECT_TRUE(shows(second, 20, 12, -1, beta2));
    }
    const bool case_at_c_on_left = (model == Model::zero_left) != (ref.side == 0);
    EXPECT_EQ(first.find(case_at_c_on_left ? "X <=" : "X < ") != std::string::npos, true) << first;
    EXPECT_TRUE(shows(first, 61, 12, -1, c));
    // Residual SS, df, MS.
    EXPECT_TRUE(shows(r[5], 14, 12, -1, sy * sy * ref.rss));
    EXPECT_EQ(r[5].substr(34, 4), (ref.df < 10 ? "   " : "  ") + std::to_string(ref.df));
    EXPECT_TRUE(shows(r[5], 56, 12, -1, sy * sy * ref.ms));
    // Parameter rows: change value, slope(s), change point.
    std::vector<std::pair<Real, Real>> want = {{alpha, std::fabs(sy) * ref.se[0]}};
    if (model != Model::zero_left) want.push_back({beta1, std::fabs(sy / sx) * ref.se[1]});
    if (model != Model::zero_right) {
        want.push_back({beta2, std::fabs(sy / sx) * ref.se[model == Model::two_phase ? 2 : 1]});
    }
    want.push_back({c, std::fabs(sx) * ref.se.back()});
    for (int k = 0; k < rows; ++k) {
        const std::string& line = r[9 + k];
        EXPECT_TRUE(shows(line, 13, 15, 4, want[k].first));
        EXPECT_TRUE(shows(line, 28, 17, 4, want[k].second));
    }
    if (model != Model::two_phase) return;
    // U = explained / MS; t = beta / SE(beta).
    ASSERT_GE(r.size(), 17u);
    EXPECT_TRUE(shows(r[14], 25, 9, 3, ref.explained / ref.ms));
    EXPECT_TRUE(shows(r[15], 25, 9, 3, ref.beta1 / ref.se[1]));
    EXPECT_TRUE(shows(r[16], 25, 9, 3, ref.beta2 / ref.se[2]));
}

TEST(TwoPhase, FitsAndStandardErrorsAgreeWithLeastSquaresInAnyUnitsOriginAndOrder) {
    for (const DataSet& d : data_sets()) {
        const Reference refs[] = {reference_fit(d.x, d.y, Model::two_phase),
                                  reference_fit(d.x, d.y, Model::zero_right),
                                  reference_fit(d.x, d.y, Model::zero_left)};
        for (const Transform& t : transforms()) {
            std::vector<double> x = d.x, y = d.y;
            for (double& v : x) v = v * t.ax + t.bx;
            for (double& v : y) v = v * t.ay + t.by;
            // A shift is a transformation of these data only where it is exact.
            bool exact = true;
            for (std::size_t i = 0; i < x.size(); ++i) {
                exact = exact && (t.bx == 0 || x[i] - t.bx == d.x[i] * t.ax) &&
                        (t.by == 0 || y[i] - t.by == d.y[i] * t.ay);
            }
            if (!exact) continue;
            if (t.order == 1) {
                std::reverse(x.begin(), x.end());
                std::reverse(y.begin(), y.end());
            } else if (t.order == 2) {
                for (std::size_t i = 0; i + 3 < x.size(); i += 3) {
                    std::swap(x[i], x[i + 3]);
                    std::swap(y[i], y[i + 3]);
                }
            }
            const auto reports = three_reports(x, y);
            ASSERT_EQ(reports.size(), 3u) << d.name << ", " << t.name;
            const Model models[] = {Model::two_phase, Model::zero_right, Model::zero_left};
            const char* names[] = {"2PHASE", "ZERO R", "ZERO L"};
            for (int m = 0; m < 3; ++m) {
                ASSERT_TRUE(refs[m].found);
                check_report(reports[m], refs[m], models[m], t,
                             d.name + ", " + t.name + ", " + names[m]);
            }
        }
    }
}

TEST(TwoPhase, ChangeValueStandardErrorIsThatOfTheFitsCovarianceMatrix) {
    // The values of a nonlinear least-squares fit of the same model: cars
    // 7.405, trees 3.874 (the published formula gave 217.65 and 16.65).
    struct Case {
        std::vector<double> x, y;
        std::string change_value_row;
    };
    const Case cases[] = {
        {cars_speed, cars_dist, " Change value        65.0502           7.4054"},
        {trees_girth, trees_volume, " Change value        36.3909           3.8736"},
    };
    for (const Case& c : cases) {
        Fit f;
        std::vector<std::string> lines = f.run(c.x, c.y, false);
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.change_value_row), lines.end())
            << c.change_value_row;
    }
}

TEST(TwoPhase, DegenerateDataAreJudgedOnTheirOwnValues) {
    // Six equal y (0.1 is not exact in binary, and its mean differs from it):
    // constant data.
    Fit constant;
    EXPECT_EQ(constant.run({1, 2, 3, 4, 5, 6}, std::vector<double>(6, 0.1), false),
              std::vector<std::string>{"        Y     takes on only 1 value."});
    EXPECT_FALSE(constant.fitted);

    // The right part of y is flat: 2PHASE's right slope is exactly 0, and
    // every split ZERO L could use has a flat sloped group and is skipped.
    Fit flat;
    std::vector<std::string> lines = flat.run({1, 2, 3, 4, 5, 6}, {2.5, 1, 0, 0, 0, 0}, true, 'L');
    const std::vector<std::string> tail = {
        "        X[I]           X[I+1]       change pt        delta SS",
        " There was no improvement over a linear model.",
    };
    ASSERT_GE(lines.size(), 14u);
    EXPECT_EQ(lines[8].substr(17), " +    .0000     * (X -    2.667    ),  X >     2.667")
        << lines[8];
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), tail);
}

}  // namespace
}  // namespace tavrin
