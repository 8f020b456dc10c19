// The ACE smoothers against straightforward refits of each window, and on
// the edge cases of ties, constant x, tiny data and the excluded tail.
#include "procedures/ace/smoothers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace tavrin::ace {
namespace {

using Vec = std::vector<double>;

// n rows of scratch for smooth_by_code and the super smoother.
struct Scratch {
    explicit Scratch(int n) : cells(static_cast<std::size_t>(n) * smoother_scratch_columns) {}
    Columns columns() { return {cells.data(), static_cast<int>(cells.size()) / 7}; }
    Vec cells;
};

// Weighted least squares line through the points, evaluated at x0; the
// leverage of a point (x0, weight w0) that belongs to the fit as well.
struct LineFit {
    double value;
    double leverage;
};
LineFit fit_line(const Vec& xs, const Vec& ys, const Vec& ws, double x0, double w0) {
    double sw = 0, sx = 0, sy = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        sw += ws[i];
        sx += ws[i] * xs[i];
        sy += ws[i] * ys[i];
    }
    double xm = sx / sw, ym = sy / sw, v = 0, c = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        v += ws[i] * (xs[i] - xm) * (xs[i] - xm);
        c += ws[i] * (xs[i] - xm) * (ys[i] - ym);
    }
    return {ym + c / v * (x0 - xm), w0 * (1 / sw + (x0 - xm) * (x0 - xm) / v)};
}

struct Sample {
    Vec x, y, w;
};
// Distinct sorted x in (0, 1), noisy y, weights between 0.5 and 2.
Sample random_sample(int n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Sample s;
    double at = 0.0;
    for (int i = 0; i < n; ++i) {
        at += 0.5 + unit(random);
        s.x.push_back(at);
    }
    for (double& v : s.x) v /= at + 1.0;
    for (int i = 0; i < n; ++i) {
        s.y.push_back(std::sin(6 * s.x[i]) + unit(random));
        s.w.push_back(0.5 + 1.5 * unit(random));
    }
    return s;
}

TEST(RunningLines, EveryPointIsTheLineThroughItsWindow) {
    // span 0.35 of 30 points: h = 5, windows of 11; the first and last 5
    // points keep the window at the end.
    const int n = 30, h = 5;
    Sample s = random_sample(n, 7);
    Vec smo(n), residuals(n);
    running_lines(n, s.x.data(), s.y.data(), s.w.data(), 0.35, 1, 0.0, smo.data(),
                  residuals.data());
    for (int j = 0; j < n; ++j) {
        int first = std::min(std::max(j - h, 0), n - (2 * h + 1));
        Vec wx(s.x.begin() + first, s.x.begin() + first + 2 * h + 1);
        Vec wy(s.y.begin() + first, s.y.begin() + first + 2 * h + 1);
        Vec ww(s.w.begin() + first, s.w.begin() + first + 2 * h + 1);
        LineFit f = fit_line(wx, wy, ww, s.x[j], s.w[j]);
        EXPECT_NEAR(smo[j], f.value, 1e-12) << j;
        EXPECT_NEAR(residuals[j], std::fabs(s.y[j] - f.value) / (1 - f.leverage), 1e-10) << j;
    }
}

// The running-lines pass (the sliding update of its sums, the fixed factors of
// unit weights, the means over ties formed as each run ends) against a
// weighted least-squares line refitted to every window, then averaged over
// each run of tied x: unit and unequal weights, weights of 0 that leave a
// window a single point of weight (a slide then passes through no weight),
// ties, periodic windows, and n at the window's limits (the window all the
// data, or moving once).
TEST(RunningLines, EveryWindowAgainstARefit) {
    enum class Weights { unit, unequal, sparse };
    struct Case {
        int n;
        double span;
        int periodicity;
        Weights weights;
        bool ties;
    };
    const Case cases[] = {
        {60, 0.2, 1, Weights::unit, false},   {60, 0.2, 1, Weights::unit, true},
        {60, 0.05, -1, Weights::unit, true},  {45, 0.5, 1, Weights::unequal, true},
        {40, 0.2, -2, Weights::unit, false},  {40, 0.2, 2, Weights::unequal, true},
        {41, 0.2, 1, Weights::sparse, false}, {5, 0.5, 1, Weights::unit, false},
        {6, 0.5, 1, Weights::unit, false},    {6, 0.5, 1, Weights::unequal, true},
        {11, 1.0, 1, Weights::unit, true},    {12, 1.0, -1, Weights::unequal, false},
    };
    for (const Case& c : cases) {
        const int n = c.n;
        int h = std::max(static_cast<int>(0.5 * c.span * n + 0.5), 2);
        const int length = std::min(2 * h + 1, n);
        const bool periodic = std::abs(c.periodicity) == 2 && 2 * h + 1 <= n;
        Sample s = random_sample(n, static_cast<unsigned>(n + 100 * length));
        if (c.ties) {
            for (int i = 3; i < n; i += 7) s.x[i] = s.x[i - 1];  // pairs and a triple
            if (n > 12) s.x[12] = s.x[11] = s.x[10];
        }
        for (int i = 0; i < n; ++i) {
            if (c.weights == Weights::unit) s.w[i] = 1.0;
            if (c.weights == Weights::sparse) s.w[i] = i % 4 == 0 ? 1.5 : 0.0;
        }
        Vec smo(n), residuals(n);
        running_lines(n, s.x.data(), s.y.data(), s.w.data(), c.span, c.periodicity, 0.0,
                      smo.data(), residuals.data());
        Vec want(n);
        const std::string label = "n " + std::to_string(n) + " span " + std::to_string(c.span) +
                                  " periodicity " + std::to_string(c.periodicity);
        for (int j = 0; j < n; ++j) {
            Vec wx, wy, ww;
            if (periodic) {
                for (int k = j - h; k <= j + h; ++k) {
                    const int at = (k + n) % n;
                    wx.push_back(s.x[at] + (k < 0 ? -1.0 : k >= n ? 1.0 : 0.0));
                    wy.push_back(s.y[at]);
                    ww.push_back(s.w[at]);
                }
            } else {
                const int first = std::min(std::max(j - h, 0), n - length);
                for (int k = first; k < first + length; ++k) {
                    wx.push_back(s.x[k]);
                    wy.push_back(s.y[k]);
                    ww.push_back(s.w[k]);
                }
            }
            // A window with one point of weight has no slope: its value.
            int weighted = 0;
            for (double v : ww) weighted += v > 0.0;
            LineFit f = fit_line(wx, wy, ww, s.x[j], s.w[j]);
            if (weighted == 1) {
                for (std::size_t k = 0; k < ww.size(); ++k) {
                    if (ww[k] > 0.0) f = {wy[k], s.w[j] / ww[k]};
                }
            }
            want[j] = f.value;
            if (c.periodicity > 0 && f.leverage < 1.0 - 1e-9) {
                EXPECT_NEAR(residuals[j], std::fabs(s.y[j] - f.value) / (1.0 - f.leverage),
                            1e-9 * (1.0 + residuals[j]))
                    << label << " at " << j;
            }
        }
        for (int first = 0; first < n;) {
            int last = first + 1;
            while (last < n && s.x[last] == s.x[first]) ++last;
            double sum = 0.0, weight = 0.0;
            for (int i = first; i < last; ++i) {
                sum += s.w[i] * want[i];
                weight += s.w[i];
            }
            for (int i = first; i < last; ++i) {
                EXPECT_NEAR(smo[i], weight > 0.0 ? sum / weight : 0.0, 1e-10) << label << " at " << i;
            }
            first = last;
        }
    }
}

TEST(RunningLines, PeriodicWindowsWrapAroundWithShiftedX) {
    const int n = 20, h = 3;  // span 0.32: h = 3
    Sample s = random_sample(n, 11);
    Vec smo(n);
    running_lines(n, s.x.data(), s.y.data(), s.w.data(), 0.32, -2, 0.0, smo.data(), nullptr);
    for (int j = 0; j < n; ++j) {
        Vec wx, wy, ww;
        for (int k = j - h; k <= j + h; ++k) {
            int at = (k + n) % n;
            wx.push_back(s.x[at] + (k < 0 ? -1.0 : k >= n ? 1.0 : 0.0));
            wy.push_back(s.y[at]);
            ww.push_back(s.w[at]);
        }
        EXPECT_NEAR(smo[j], fit_line(wx, wy, ww, s.x[j], s.w[j]).value, 1e-11) << j;
    }
}

TEST(RunningLines, VarianceFloorAndTies) {
    // Below the floor the slope is 0: the window's mean. Tied x share one value.
    Vec x{1, 2, 2, 3, 4, 5}, y{0, 1, 3, 2, 5, 4}, w{1, 1, 1, 1, 1, 1};
    Vec smo(6);
    running_lines(6, x.data(), y.data(), w.data(), 0.1, -1, 1e9, smo.data(), nullptr);
    // h = 2: positions 1-5 until the window can move at position 4, then 2-6.
    EXPECT_EQ(smo, (Vec{2.2, 2.2, 2.2, 3, 3, 3}));
    running_lines(6, x.data(), y.data(), w.data(), 0.1, -1, 0.0, smo.data(), nullptr);
    EXPECT_EQ(smo[1], smo[2]);
}

TEST(RunningLines, FewerPointsThanTheWindowFitOneLine) {
    for (int n = 1; n <= 4; ++n) {
        Vec x{0.1, 0.2, 0.4, 0.8}, y{1, 3, 2, 7}, w{1, 1, 1, 1};
        x.resize(n);
        y.resize(n);
        w.resize(n);
        for (int periodicity : {1, 2}) {
            Vec smo(n, -99), residuals(n, -99);
            running_lines(n, x.data(), y.data(), w.data(), 0.5, periodicity, 0.0, smo.data(),
                          residuals.data());
            for (int j = 0; j < n; ++j) {
                double want = n == 1 ? 1.0 : fit_line(x, y, w, x[j], 1).value;
                EXPECT_NEAR(smo[j], want, 1e-12) << n << " " << j;
                EXPECT_TRUE(std::isfinite(residuals[j]));
            }
        }
    }
}

TEST(SuperSmoother, ReproducesAStraightLine) {
    for (int n : {12, 39, 40, 200}) {
        Sample s = random_sample(n, 3);
        for (int i = 0; i < n; ++i) s.y[i] = 2 - 3 * s.x[i];
        Vec smo(n);
        Scratch scratch(n);
        super_smoother(n, s.x.data(), s.y.data(), s.w.data(), 1, 0.0, smo.data(),
                       scratch.columns());
        for (int i = 0; i < n; ++i) EXPECT_NEAR(smo[i], s.y[i], 1e-9) << n;
    }
}

TEST(SuperSmoother, FixedSpanIsOneRunningLinesPass) {
    const int n = 39;
    Sample s = random_sample(n, 5);
    Vec smo(n), want(n), residuals(n);
    Scratch scratch(n);
    super_smoother(n, s.x.data(), s.y.data(), s.w.data(), 1, small_data_span, smo.data(),
                   scratch.columns());
    // The variance floor (0.00103 * (x(29) - x(9)))^2 is far below these variances.
    running_lines(n, s.x.data(), s.y.data(), s.w.data(), small_data_span, 1, 0.0, want.data(),
                  residuals.data());
    for (int i = 0; i < n; ++i) EXPECT_DOUBLE_EQ(smo[i], want[i]);
}

TEST(SuperSmoother, PeriodicOnlyInsideTheUnitInterval) {
    const int n = 50;
    Sample s = random_sample(n, 9);
    Vec periodic(n), plain(n);
    Scratch scratch(n);
    auto smooth = [&](int code, Vec& out) {
        super_smoother(n, s.x.data(), s.y.data(), s.w.data(), code, 0.0, out.data(),
                       scratch.columns());
    };
    smooth(2, periodic);
    smooth(1, plain);
    EXPECT_NE(periodic, plain);
    s.x.back() = 1.5;  // outside [0, 1]: smoothed as code 1
    smooth(2, periodic);
    smooth(1, plain);
    EXPECT_EQ(periodic, plain);
    smooth(3, periodic);  // the monotone code smooths without wrapping
    EXPECT_EQ(periodic, plain);
}

TEST(SuperSmoother, AllXEqualGivesTheWeightedMean) {
    Vec x(5, 2.0), y{1, 2, 3, 4, 10}, w{1, 1, 1, 1, 2};
    Vec smo(5);
    Scratch scratch(5);
    super_smoother(5, x.data(), y.data(), w.data(), 1, 0.0, smo.data(), scratch.columns());
    for (double v : smo) EXPECT_DOUBLE_EQ(v, 30.0 / 6.0);
}

TEST(SuperSmoother, TinyDataSetsStayFinite) {
    for (int n = 2; n <= 4; ++n) {
        Vec x{0.0, 0.0, 1.0, 1.0}, y{1, 2, 5, 4}, w{1, 1, 1, 1};
        x[static_cast<std::size_t>(n - 1)] = 1.0;
        Vec smo(n);
        Scratch scratch(n);
        super_smoother(n, x.data(), y.data(), w.data(), 1, 0.0, smo.data(), scratch.columns());
        for (double v : smo) EXPECT_TRUE(std::isfinite(v)) << n;
    }
}

TEST(MonotoneFit, PoolsAdjacentViolators) {
    struct Case {
        Vec in, out;
    } cases[] = {
        {{3, 1, 2}, {2, 2, 2}},
        {{1, 2, 3}, {1, 2, 3}},
        {{3, 1, 0}, {4.0 / 3, 4.0 / 3, 4.0 / 3}},
        {{1, 3, 3, 2, 5, 0}, {1, 2.6, 2.6, 2.6, 2.6, 2.6}},
        {{5}, {5}},
    };
    for (Case& c : cases) {
        monotone_fit(c.in.data(), static_cast<int>(c.in.size()));
        for (std::size_t i = 0; i < c.out.size(); ++i) EXPECT_NEAR(c.in[i], c.out[i], 1e-14);
    }
}

TEST(ClosestMonotone, DecreasingWinsItsSideAndTies) {
    Scratch scratch(3);
    Vec falling{3, 1, 2};  // decreasing fit 3, 1.5, 1.5 beats increasing 2, 2, 2
    closest_monotone(falling.data(), 3, scratch.columns());
    EXPECT_EQ(falling, (Vec{3, 1.5, 1.5}));
    Vec hump{0, 1, 0};  // both fits are 0.5 away in squares: the decreasing one
    closest_monotone(hump.data(), 3, scratch.columns());
    EXPECT_EQ(hump, (Vec{0.5, 0.5, 0}));
    Vec rising{1, 3, 2};
    closest_monotone(rising.data(), 3, scratch.columns());
    EXPECT_EQ(rising, (Vec{1, 2.5, 2.5}));
}

TEST(SmoothByCode, LinearAndCategorical) {
    Scratch scratch(3);
    Vec smo(3);
    Vec x{1, 1, 2}, y{1, 4, 10}, w{1, 1, 1};
    smooth_by_code(code_categorical, 3, x.data(), y.data(), w.data(), smo.data(), scratch.columns(),
                   0.0);
    EXPECT_EQ(smo, (Vec{2.5, 2.5, 10}));
    // Linear: slope Sxy / D with no intercept, about the weighted mean of x.
    Vec lx{0, 1, 2}, ly{-1, 0, 1};
    smooth_by_code(code_linear, 3, lx.data(), ly.data(), w.data(), smo.data(), scratch.columns(),
                   0.0);
    EXPECT_EQ(smo, (Vec{-1, 0, 1}));
    Vec cx{4, 4, 4};
    smooth_by_code(code_linear, 3, cx.data(), ly.data(), w.data(), smo.data(), scratch.columns(),
                   0.0);
    EXPECT_EQ(smo, (Vec{0, 0, 0}));
}

TEST(SmoothByCode, ExcludedTailGetsItsOwnMean) {
    Vec x{0, 1, 2, 1e20, 5e30}, y{-1, 0, 1, 4, 8}, w{1, 1, 1, 1, 1};
    Vec smo(5);
    Scratch scratch(5);
    smooth_by_code(code_linear, 5, x.data(), y.data(), w.data(), smo.data(), scratch.columns(),
                   0.0);
    EXPECT_EQ(smo, (Vec{-1, 0, 1, 6, 6}));
    // Nothing but the tail, and a tail of one beside tiny data for the super smoother.
    Vec all_out{2e20, 3e20, 4e20, 5e20, 6e20};
    smooth_by_code(code_unconstrained, 5, all_out.data(), y.data(), w.data(), smo.data(),
                   scratch.columns(), 0.0);
    for (double v : smo) EXPECT_DOUBLE_EQ(v, 12.0 / 5);
    for (int code = 1; code <= 5; ++code) {
        Vec two{0.25, 0.5, 1e21, 1e21, 1e21};
        smooth_by_code(code, 5, two.data(), y.data(), w.data(), smo.data(), scratch.columns(), 0.0);
        for (double v : smo) EXPECT_TRUE(std::isfinite(v)) << code;
    }
}

TEST(SmoothByCode, RepeatedXGetEqualValuesUnderEveryCode) {
    const int n = 60;
    std::mt19937 random(4);
    std::uniform_int_distribution<int> level(0, 14);
    Vec x(n), y(n), w(n, 1.0);
    for (int i = 0; i < n; ++i) x[i] = level(random) / 15.0;
    std::sort(x.begin(), x.end());
    for (int i = 0; i < n; ++i) y[i] = x[i] * x[i] + std::sin(7.0 * i);
    Scratch scratch(n);
    for (int code = 1; code <= 5; ++code) {
        for (double span : {0.0, small_data_span}) {
            Vec smo(n);
            smooth_by_code(code, n, x.data(), y.data(), w.data(), smo.data(), scratch.columns(),
                           span);
            for (int i = 1; i < n; ++i) {
                if (x[i] == x[i - 1]) {
                    EXPECT_EQ(smo[i], smo[i - 1]) << code << " at " << i;
                }
            }
            if (code == code_monotone) {
                bool up = true, down = true;
                for (int i = 1; i < n; ++i) {
                    up = up && smo[i] >= smo[i - 1];
                    down = down && smo[i] <= smo[i - 1];
                }
                EXPECT_TRUE(up || down);
            }
        }
    }
}

}  // namespace
}  // namespace tavrin::ace
