#include "procedures/lowess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace tavrin {
namespace {

struct Smooth {
    std::vector<double> ys, rw, res;
    bool ok = false;
};

// The smoother on x (ascending) and y with delta 1% of the x range.
Smooth smooth(const std::vector<double>& x, const std::vector<double>& y, double f, int nsteps) {
    const int n = static_cast<int>(x.size());
    Smooth s;
    s.ys.assign(x.size(), -99);
    s.rw.assign(x.size(), -99);
    s.res.assign(x.size(), -99);
    double delta = n > 0 ? 0.01 * (x.back() - x.front()) : 0.0;
    s.ok = lowess_smooth(x.data(), y.data(), n, f, nsteps, delta, s.ys.data(), s.rw.data(),
                         s.res.data());
    return s;
}

void expect_values(const std::vector<double>& got, const std::vector<double>& want,
                   double tol = 1e-12) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << "i = " << i;
}

TEST(LowessSmooth, SingleCaseIsItsOwnFit) {
    Smooth s = smooth({3.0}, {7.5}, 0.5, 2);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.ys[0], 7.5);
    EXPECT_EQ(s.res[0], 0.0);
}

TEST(LowessSmooth, UnsortedXComputesNothing) {
    Smooth s = smooth({1, 3, 2}, {1, 2, 3}, 0.5, 2);
    EXPECT_FALSE(s.ok);
    expect_values(s.ys, {-99, -99, -99});
}

// The smoother asks whether to stop before each fit: with every x more
// than delta from the next, n fits in each of the nsteps + 1 passes. Told to
// stop, it asks no more and reports the smooth unfinished.
TEST(LowessSmooth, AsksBeforeEachFitAndStopsWhenTold) {
    const std::vector<double> x = {0, 1, 3, 4, 8, 9.5};
    const std::vector<double> y = {2, -1, 5, 4, 0, 7};
    for (int stop_at : {0, 1, 8, 18}) {
        int asked = 0;
        std::vector<double> ys(6), rw(6), res(6);
        const bool done = lowess_smooth(x.data(), y.data(), 6, 0.3, 2, 0.095, ys.data(), rw.data(),
                                        res.data(), [&] { return ++asked == stop_at; });
        EXPECT_EQ(done, stop_at == 0) << stop_at;
        EXPECT_EQ(asked, stop_at == 0 ? 18 : stop_at);
        if (done) {
            expect_values(ys, y);
        }
    }
}

// With f n < 2 the neighbourhoods hold two points, and the far end of a
// neighbourhood of two lies at the half-width h, beyond h9: every point is
// fitted by itself alone.
TEST(LowessSmooth, NeighbourhoodsOfTwoReproduceDistinctData) {
    std::vector<double> x = {0, 1, 3, 4, 8, 9.5};
    std::vector<double> y = {2, -1, 5, 4, 0, 7};
    for (int nsteps : {0, 2}) expect_values(smooth(x, y, 0.3, nsteps).ys, y);
}

// Neighbourhoods of three points hold two with weight (the third lies at the
// half-width), and the line through two points passes through both: every
// point is fitted by itself, and every residual is 0 in exact arithmetic, so
// six times the median absolute residual is 0 and every point keeps weight
// 1. Residuals of the size of the rounding must count as 0 here, not draw
// weights of 0 that pull points onto their neighbours. In the second set y
// lies far from 0 for its spread and is smoothed as its distance from its
// middle value, 11.67: that point's own y is then 0, and its fit is the
// neighbour's y times a corrected weight that is only the rounding of its
// terms (1 and the line's correction, which cancel).
TEST(LowessSmooth, NeighbourhoodsOfThreeReproduceTheDataAndKeepTheirWeights) {
    struct Case {
        std::vector<double> x, y;
    } cases[] = {
        {{-1.48673, -1.3887, -0.7823, -0.64472, -0.27526, -0.09783, 0.17078, 0.18487, 0.55969,
          1.34909, 1.79778, 2.59218},
         {6.6383, 8.8362, 4.9283, 5.1628, 4.9171, 4.8556, 3.8916, 4.0229, 4.8414, 6.1944, 7.2096,
          15.9461}},
        {{5.86, 6.32, 7.19, 8.17, 9.11, 10.26, 11.11, 12.18, 12.83, 13.69, 14.42, 14.72},
         {11.97, 11.22, 11.32, 12.05, 11.47, 10.46, 11.67, 10.43, 11.98, 12.52, 10.12, 12.4}},
    };
    for (const Case& c : cases) {
        for (int nsteps : {0, 1, 2}) {
            Smooth s = smooth(c.x, c.y, 0.3, nsteps);  // 0.3 x 12: neighbourhoods of three
            expect_values(s.ys, c.y, 1e-12);
            if (nsteps > 0) expect_values(s.rw, std::vector<double>(12, 1.0), 0.0);
        }
    }
}

// All x equal: one fit over the whole sample (every point is tied with the
// window's right end), copied to the others. y = 1, 2, 3, 10 has mean 4 and
// residuals -3, -2, -1, 6; the median of their absolute values is
// (2 + 3) / 2, so cmad = 15 and the bisquare weights are (1 - (r/15)^2)^2.
TEST(LowessSmooth, AllXEqualGivesTheWeightedMean) {
    std::vector<double> x = {5, 5, 5, 5};
    std::vector<double> y = {1, 2, 3, 10};
    expect_values(smooth(x, y, 0.5, 0).ys, {4, 4, 4, 4});

    auto bisquare = [](double r) {
        double u = 1 - (r / 15) * (r / 15);
        return u * u;
    };
    double w[] = {bisquare(3), bisquare(2), bisquare(1), bisquare(6)};
    double mean = (w[0] * 1 + w[1] * 2 + w[2] * 3 + w[3] * 10) / (w[0] + w[1] + w[2] + w[3]);
    Smooth s = smooth(x, y, 0.5, 1);
    expect_values(s.ys, {mean, mean, mean, mean});
    expect_values(s.rw, {w[0], w[1], w[2], w[3]});
}

// x = 1, 1, 2, 3, 4 with y = 2, 4, 1, 5, 3 and neighbourhoods of two.
// Pass 1: the fit at x = 1 takes in both tied points (3), the copy goes to
// the second; the others fit themselves. The residuals -1, 1, 0, 0, 0 have
// median 0, so cmad = 0: weight 1 for residual 0, weight 0 for the rest.
// Pass 2: the neighbourhood of x = 1 has weights 0 and 0, so its fit is its
// own observation, 2, copied to the tied point. Pass 3: residuals 0, 2, 0,
// 0, 0 give weights 1, 0, 1, 1, 1 and the same fit.
TEST(LowessSmooth, TiesZeroWeightNeighbourhoodsAndZeroCmad) {
    std::vector<double> x = {1, 1, 2, 3, 4};
    std::vector<double> y = {2, 4, 1, 5, 3};
    expect_values(smooth(x, y, 0.2, 0).ys, {3, 3, 1, 5, 3});
    Smooth one = smooth(x, y, 0.2, 1);
    expect_values(one.ys, {2, 2, 1, 5, 3});
    expect_values(one.rw, {0, 0, 1, 1, 1});
    Smooth two = smooth(x, y, 0.2, 2);
    expect_values(two.ys, {2, 2, 1, 5, 3});
    expect_values(two.rw, {1, 0, 1, 1, 1});
    expect_values(two.res, {0, 2, 0, 0, 0});
}

// A noisy straight line with one gross outlier: the first pass is pulled
// towards it; from the second on the outlier has weight 0 and the curve
// stays with the line.
TEST(LowessSmooth, GrossOutlierLosesItsWeight) {
    std::vector<double> x, y;
    auto line = [](double v) { return 2 * v + 1; };
    for (int i = 1; i <= 20; ++i) {
        x.push_back(i);
        y.push_back(line(i) + ((i * 7) % 5 - 2) * 0.5);  // noise of -1 to 1
    }
    y[9] += 40;  // x = 10
    Smooth plain = smooth(x, y, 0.5, 0);
    EXPECT_GT(plain.ys[9] - line(10), 5);

    Smooth robust = smooth(x, y, 0.5, 2);
    for (std::size_t i = 0; i < x.size(); ++i) {
        EXPECT_LT(std::fabs(robust.ys[i] - line(x[i])), 0.5) << "x = " << x[i];
        if (i == 9) {
            EXPECT_EQ(robust.rw[i], 0.0);
        } else {
            EXPECT_GT(robust.rw[i], 0.5) << "x = " << x[i];
        }
    }
}

// Residuals far below the other values but far above their own rounding
// are data. Expected smooths worked out in exact rational arithmetic on the
// same doubles (and, for the first, R's lowess agrees):
// - y = 1000 x + noise of about 1E-9, and 3E-8 more on every eighth case,
//   x = 1..200, f = .025 (windows of five, of which three have weight),
//   one robustness step. Each outlier pulls its neighbours' first fits so
//   far that they lose their weights too: the fit at 8k - 1 is then the
//   value at 8k - 2 and the fit at 8k + 1 the value at 8k + 2, 1000 away,
//   while the outlier, alone in its window, keeps its own value; at the
//   last outlier, which ends the data, every fit stays with its own point.
//   (Residuals of 1E-9 on values of 1E5 are about 1E4 units of rounding.)
// - 33 values 123.456 and one 1.23456E-3 above, f = .5, two steps: the
//   residuals of the 17 cases whose windows leave out the odd one are
//   exactly 0, so cmad = 0, and every other residual, however small,
//   gives weight 0.
TEST(LowessSmooth, SmallResidualsAboveTheirRoundingAreData) {
    struct Case {
        const char* what;
        std::vector<double> x, y;
        double fraction;
        int nsteps;
        std::vector<double> want;  // in x order
        double tolerance;
    };
    std::vector<Case> cases;
    {
        Case c{"outliers every eighth case", {}, {}, 0.025, 1, {}, 1e-6};
        for (int k = 1; k <= 200; ++k) {
            int noise = (k * 7919 + 13) * k % 2003 - 1001;  // units of 2^-39, about 1.8E-12
            if (k % 8 == 0) noise += 16500;
            c.x.push_back(k);
            c.y.push_back(1000.0 * k + std::ldexp(noise, -39));
            const int taken_from = k % 8 == 7 && k < 199 ? k - 1 : k % 8 == 1 && k > 1 ? k + 1 : k;
            c.want.push_back(1000.0 * taken_from);
        }
        cases.push_back(c);
    }
    {
        Case c{
            "one case off a constant",
            {-87.921875,  -45.25,      -49.25,      -99.46875,   50.875,     .203125,    -91.734375,
             -108.328125, -53.1875,    -103.0625,   -16.0625,    -81.40625,  -39.453125, -98.484375,
             -94.390625,  -106.234375, -102,        -19.484375,  -62.921875, -21.25,     -100.125,
             -104.84375,  -71.15625,   -64.5625,    -103.078125, -41.640625, -50.28125,  -103.875,
             68.828125,   -70.3125,    -102.046875, -105.625,    -89.09375},
            std::vector<double>(33, 123.456),
            0.5,
            2,
            {123.456267786074, 123.456215377950, 123.456200474662, 123.456181367883,
             123.456159660861, 123.456141805085, 123.456141466847, 123.456119481364,
             123.456118466650, 123.456073054287, 123.456053566728, 123.456024335388,
             123.456006245606, 123.456000577457, 123.455999758220, 123.455999900572},
            1e-10};
        c.y[21] = 123.45723456000002;
        c.want.resize(33, 123.456);
        cases.push_back(c);
    }
    for (Case& c : cases) {
        const int n = static_cast<int>(c.x.size());
        std::vector<double> rw(c.x.size()), res(c.x.size()), ys(c.x.size());
        ASSERT_TRUE(lowess_fit(c.x.data(), c.y.data(), rw.data(), res.data(), ys.data(), n,
                               c.fraction, c.nsteps));
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(ys[i], c.want[i], c.tolerance) << c.what << ", x = " << c.x[i];
        }
    }
}

// Points within delta (1% of the range) of the last fitted point are not
// fitted: the fit jumps to the last of them, and those in between lie on the
// straight line between the two fits.
TEST(LowessSmooth, PointsWithinDeltaAreInterpolated) {
    std::vector<double> x = {0, 1, 2, 3, 4, 5, 5.02, 5.05, 6, 7, 8, 9, 10};
    std::vector<double> y = {0, 3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8};
    Smooth s = smooth(x, y, 0.5, 0);
    const double alpha = 0.02 / 0.05;
    EXPECT_NEAR(s.ys[6], alpha * s.ys[7] + (1 - alpha) * s.ys[5], 1e-12);

    // A fit of its own at 5.02 would differ.
    std::vector<double> w(x.size());
    double own = 0;
    ASSERT_TRUE(
        lowess_local_fit(x.data(), y.data(), 13, 5.02, own, 4, 9, w.data(), false, nullptr));
    EXPECT_GT(std::fabs(own - s.ys[6]), 1e-3);
}

// Data on a binary grid (x in sixteenths with runs of ties, y in 1/128ths),
// so that a shift by 2^45 and a scaling by a power of two are exact. The
// smooth does not change when x is shifted or scaled and moves with y; the
// residuals and robustness weights move with y's units only.
struct GridData {
    std::vector<double> x, y;
};

GridData grid_data() {
    GridData d;
    std::mt19937 random(11);
    std::uniform_int_distribution<int> step(0, 3), level(-400, 400);
    int k = 0;
    for (int i = 0; i < 60; ++i) {
        k += step(random);  // steps of 0 make ties
        d.x.push_back(k / 16.0);
        d.y.push_back((level(random) + 3 * k) / 128.0);
    }
    d.y[17] += 40;  // an outlier for the robustness weights
    return d;
}

TEST(LowessSmooth, ShiftsAndPowerOfTwoScalingsOfXAndY) {
    const double offset = std::ldexp(1.0, 45);
    struct Case {
        const char* what;
        double x_scale, x_shift, y_scale, y_shift;
    } cases[] = {
        {"x plus 2^45", 1, offset, 1, 0},
        {"x less 2^45", 1, -offset, 1, 0},
        {"x times 2^600", std::ldexp(1.0, 600), 0, 1, 0},
        {"x times 2^-600", std::ldexp(1.0, -600), 0, 1, 0},
        {"x times 2^-40 plus 256", std::ldexp(1.0, -40), 256, 1, 0},
        {"y times 2^600", 1, 0, std::ldexp(1.0, 600), 0},
        {"y times 2^-600", 1, 0, std::ldexp(1.0, -600), 0},
        {"y times 2^60", 1, 0, std::ldexp(1.0, 60), 0},
        {"y plus 2^45", 1, 0, 1, offset},
        {"both moved", std::ldexp(1.0, 300), offset, std::ldexp(1.0, -300), 0},
    };
    const GridData d = grid_data();
    for (double f : {0.2, 0.5}) {
        const Smooth want = smooth(d.x, d.y, f, 2);
        ASSERT_TRUE(want.ok);
        for (const Case& c : cases) {
            std::vector<double> x(d.x), y(d.y);
            for (double& v : x) v = v * c.x_scale + c.x_shift;
            for (double& v : y) v = v * c.y_scale + c.y_shift;
            const Smooth got = smooth(x, y, f, 2);
            ASSERT_TRUE(got.ok);
            for (std::size_t i = 0; i < x.size(); ++i) {
                // With y shifted the smooth is rounded to the shifted values'
                // spacing, 2^-7 at 2^45, and is worked out from another
                // origin (the residuals agree to rounding); otherwise it is
                // the same number.
                const bool shifted = c.y_shift != 0;
                const double moved = (got.ys[i] - c.y_shift) / c.y_scale;
                ASSERT_NEAR(moved, want.ys[i], shifted ? 0x1p-8 : 0.0)
                    << c.what << ", f " << f << ", i " << i;
                ASSERT_NEAR(got.res[i] / c.y_scale, want.res[i], shifted ? 1e-12 : 0.0)
                    << c.what << ", i " << i;
                ASSERT_NEAR(got.rw[i], want.rw[i], shifted ? 1e-12 : 0.0) << c.what << ", i " << i;
            }
        }
    }
}

// Cases tied in x may come from the sort in any order: the smooth, a
// function of x, must not depend on it. Reversing y within every run of ties
// changes which tied cases a window's positions take in at its ends (those
// left out at the left end lie at the half-width, with weight 0).
TEST(LowessSmooth, TiedCasesInAnotherOrder) {
    // Runs of up to five ties at irregular steps.
    GridData d;
    std::mt19937 random(5);
    std::uniform_int_distribution<int> run(1, 5), gap(1, 4), level(-50, 50);
    for (int k = 0; d.x.size() < 60; k += gap(random)) {
        for (int r = run(random); r > 0; --r) {
            d.x.push_back(k);
            d.y.push_back(level(random) / 8.0);
        }
    }
    for (double f : {0.1, 0.15, 0.2, 0.3, 0.5}) {
        const Smooth want = smooth(d.x, d.y, f, 2);
        std::vector<double> y(d.y);
        for (std::size_t first = 0; first < y.size();) {
            std::size_t end = first + 1;
            while (end < y.size() && d.x[end] == d.x[first]) ++end;
            std::reverse(y.begin() + static_cast<long>(first), y.begin() + static_cast<long>(end));
            first = end;
        }
        const Smooth got = smooth(d.x, y, f, 2);
        for (std::size_t i = 0; i < y.size(); ++i) {
            ASSERT_NEAR(got.ys[i], want.ys[i], 1e-12) << "f " << f << ", i " << i;
        }
    }
}

TEST(LowessLocalFit, LineCorrectionOnlyWithSpreadInX) {
    // Weights at xs = 2 over 1..3 with h = 1: 0 at both ends (r = h > h9), so
    // the fit is the middle point alone.
    std::vector<double> x = {1, 2, 3}, y = {10, 20, 40}, w(3);
    double ys = 0;
    ASSERT_TRUE(lowess_local_fit(x.data(), y.data(), 3, 2, ys, 1, 3, w.data(), false, nullptr));
    EXPECT_EQ(ys, 20);
    // At xs = 1.25 over 1..3: h = 1.75, unequal weights at r = 0.25 and 0.75
    // and none at r = 1.75; the line through (1, 10) and (2, 20) gives 12.5,
    // where their weighted mean would not.
    ASSERT_TRUE(lowess_local_fit(x.data(), y.data(), 3, 1.25, ys, 1, 3, w.data(), false, nullptr));
    EXPECT_NEAR(ys, 12.5, 1e-12);
    // Robustness weights of zero everywhere: no fit, ys unchanged.
    std::vector<double> rw = {0, 0, 0};
    ys = -1;
    EXPECT_FALSE(lowess_local_fit(x.data(), y.data(), 3, 2, ys, 1, 3, w.data(), true, rw.data()));
    EXPECT_EQ(ys, -1);
}

// The local fit as the method states it: one scan from nleft that gives
// tricube weights within 0.999 h, stops at the first point right of xs beyond
// it, then the weights normalised, the weighted mean of x, the straight-line
// correction and the fitted value, each a running sum in case order (1-based).
bool reference_fit(const std::vector<double>& xv, const std::vector<double>& yv, double xs,
                   double& ys, int nleft, int nright, bool use_rw, const std::vector<double>& rwv) {
    const int n = static_cast<int>(xv.size());
    auto x = [&](int i) { return xv[static_cast<std::size_t>(i - 1)]; };
    std::vector<double> w(xv.size() + 1, 0.0);
    const double range = x(n) - x(1);
    const double h = std::max(xs - x(nleft), x(std::min(nright, n)) - xs);
    double a = 0.0;
    int j = nleft;
    for (; j <= n; ++j) {
        const double r = std::fabs(x(j) - xs);
        if (r <= 0.999 * h) {
            w[j] = r <= 0.001 * h ? 1.0 : std::pow(1.0 - std::pow(r / h, 3), 3);
            if (use_rw) w[j] *= rwv[static_cast<std::size_t>(j - 1)];
            a += w[j];
        } else if (x(j) > xs) {
            break;
        }
    }
    const int nrt = j - 1;
    if (!(a > 0.0)) return false;
    for (j = nleft; j <= nrt; ++j) w[j] /= a;
    if (h > 0.0) {
        a = 0.0;
        for (j = nleft; j <= nrt; ++j) a += w[j] * x(j);
        double b = xs - a, c = 0.0;
        for (j = nleft; j <= nrt; ++j) c += w[j] * (x(j) - a) * (x(j) - a);
        if (std::sqrt(c) > 0.001 * range) {
            b /= c;
            for (j = nleft; j <= nrt; ++j) w[j] *= b * (x(j) - a) + 1.0;
        }
    }
    ys = 0.0;
    for (j = nleft; j <= nrt; ++j) ys += w[j] * yv[static_cast<std::size_t>(j - 1)];
    return true;
}

// The local fit (the end of its scan found from the window's right end, the
// weights in one pass, interleaved sums, reciprocals of h and of the total)
// against the plain scan: windows at the ends and inside, ties with the right
// end and with xs, points beyond 0.999 h on the left, robustness weights with
// zeros, a window of equal x, and windows of 2 and of all the data.
TEST(LowessLocalFit, AgreesWithThePlainScan) {
    std::mt19937 random(17);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> x(40), y(40), rw(40);
    double at = 3.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        at += i % 6 == 2 ? 0.0 : 0.1 + unit(random);  // some ties
        x[i] = at;
        y[i] = std::sin(at) + unit(random);
        rw[i] = i % 9 == 4 ? 0.0 : unit(random);
    }
    x[21] = x[22] = x[23] = x[20];  // a run of four
    struct Window {
        int xs_at, nleft, nright;  // 1-based
    } windows[] = {{1, 1, 10},   {5, 1, 10},   {10, 1, 10},  {12, 8, 16},  {20, 15, 21},
                   {24, 20, 28}, {21, 17, 21}, {30, 25, 35}, {40, 31, 40}, {36, 31, 40},
                   {7, 6, 7},    {8, 7, 8},    {20, 1, 40},  {22, 21, 24}};
    for (const Window& v : windows) {
        for (bool use_rw : {false, true}) {
            const double xs = x[static_cast<std::size_t>(v.xs_at - 1)];
            std::vector<double> w(x.size(), -1.0);
            double got = -99, want = -99;
            const bool ok = lowess_local_fit(x.data(), y.data(), 40, xs, got, v.nleft, v.nright,
                                             w.data(), use_rw, rw.data());
            ASSERT_EQ(ok, reference_fit(x, y, xs, want, v.nleft, v.nright, use_rw, rw))
                << v.xs_at << " " << use_rw;
            EXPECT_NEAR(got, want, 1e-12 * (1.0 + std::fabs(want))) << v.xs_at << " " << use_rw;
        }
    }
    // All x equal (h = 0): the (robustness-weighted) mean.
    std::vector<double> flat(6, 2.5), fy{1, 2, 3, 4, 5, 9}, frw{1, 0, 1, 1, 0.5, 1}, w(6);
    double got = 0, want = 0;
    ASSERT_TRUE(
        lowess_local_fit(flat.data(), fy.data(), 6, 2.5, got, 1, 3, w.data(), true, frw.data()));
    ASSERT_TRUE(reference_fit(flat, fy, 2.5, want, 1, 3, true, frw));
    EXPECT_NEAR(got, want, 1e-12);
}

}  // namespace
}  // namespace tavrin
