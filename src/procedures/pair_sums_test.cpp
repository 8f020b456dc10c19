#include "procedures/pair_sums.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "numeric/scaling.h"

namespace tavrin {
namespace {

// Data on a grid of 1/16, so that an offset of up to 2^45 and any scaling
// by a power of two keep them exact, and their sums can be had exactly in
// 128-bit integers (in units of 1/16).
struct GridData {
    const char* what;
    std::vector<long long> x, y;  // sixteenths
};

std::vector<GridData> grid_data() {
    std::vector<GridData> sets;
    sets.push_back({"two cases", {16, 48}, {-8, 40}});
    sets.push_back({"three cases, zero covariance", {0, 16, 32}, {16, 0, 16}});
    sets.push_back({"equal y", {1, 2, 3, 5}, {7, 7, 7, 7}});
    std::mt19937 random(3);
    for (int n : {7, 60, 700}) {
        std::uniform_int_distribution<long long> value(-4000, 4000);
        GridData d{"random", {}, {}};
        for (int i = 0; i < n; ++i) {
            d.x.push_back(value(random));
            d.y.push_back(d.x.back() / 3 + value(random) / 5);
        }
        sets.push_back(d);
    }
    return sets;
}

// n·S = n·Σv·w - Σv·Σw exactly, in units of 1/256.
__int128 exact_n_products(const std::vector<long long>& v, const std::vector<long long>& w,
                          long long offset_v, long long offset_w) {
    __int128 sv = 0, sw = 0, svw = 0;
    const auto n = static_cast<__int128>(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        const __int128 a = v[i] + offset_v;
        const __int128 b = w[i] + offset_w;
        sv += a;
        sw += b;
        svw += a * b;
    }
    return n * svw - sv * sw;
}

struct Transform {
    const char* what;
    long long offset_x = 0, offset_y = 0;  // sixteenths
    int scale = 0;                         // both variables times 2^scale
    bool reversed = false;
};

// The sums of the transformed data agree with the exact sums of the stored
// values: the offset costs no digits (the deviations are exact) and the
// scaling none either (the exponents carry it); the means are the exact
// means rounded once.
TEST(PairSums, ExactOnOffsetScaledAndReorderedData) {
    const long long big = 1LL << 49;  // 2^45 in sixteenths
    const Transform transforms[] = {
        {"as they are"},
        {"2^45 added to both", big, big},
        {"2^45 subtracted from y", 0, -big},
        {"1E6 + 0.5 added to x", 16000008, 0},
        {"times 2^60", 0, 0, 60},
        {"times 2^-60", 0, 0, -60},
        {"times 2^300", 0, 0, 300},
        {"times 2^-300", 0, 0, -300},
        {"times 2^600", 0, 0, 600},
        {"times 2^-600", 0, 0, -600},
        {"2^40 added, times 2^-600", 1LL << 44, 1LL << 44, -600},
        {"reversed", 0, 0, 0, true},
    };
    for (const GridData& d : grid_data()) {
        const int n = static_cast<int>(d.x.size());
        const double nd = n;
        // The exact sums of squares and products about the means (before
        // scaling; the offset does not change them).
        const double sxx = static_cast<double>(exact_n_products(d.x, d.x, 0, 0)) / (nd * 256);
        const double syy = static_cast<double>(exact_n_products(d.y, d.y, 0, 0)) / (nd * 256);
        const double sxy = static_cast<double>(exact_n_products(d.x, d.y, 0, 0)) / (nd * 256);
        for (const Transform& t : transforms) {
            std::vector<double> x, y;
            long long sum_x = 0, sum_y = 0;
            for (int i = 0; i < n; ++i) {
                x.push_back(std::ldexp(static_cast<double>(d.x[i] + t.offset_x) / 16, t.scale));
                y.push_back(std::ldexp(static_cast<double>(d.y[i] + t.offset_y) / 16, t.scale));
                sum_x += d.x[i];
                sum_y += d.y[i];
            }
            if (t.reversed) {
                std::reverse(x.begin(), x.end());
                std::reverse(y.begin(), y.end());
            }
            const int ex = scaling_exponent(x.data(), n);
            const int ey = scaling_exponent(y.data(), n);
            const PairSums s = pair_sums(x.data(), y.data(), n, ex, ey);
            // Back to the unscaled data's units.
            const double got_xx = std::ldexp(s.sxx, 2 * (ex - t.scale));
            const double got_yy = std::ldexp(s.syy, 2 * (ey - t.scale));
            const double got_xy = std::ldexp(s.sxy, ex + ey - 2 * t.scale);
            const double bound = 8 * n * DBL_EPSILON;
            EXPECT_NEAR(got_xx, sxx, bound * sxx) << d.what << ", " << t.what;
            EXPECT_NEAR(got_yy, syy, bound * syy) << d.what << ", " << t.what;
            EXPECT_NEAR(got_xy, sxy, bound * std::sqrt(sxx * syy)) << d.what << ", " << t.what;
            if (syy == 0) {
                EXPECT_EQ(s.syy, 0.0) << d.what << ", " << t.what;
            }
            // The means: the exact rationals, up to the rounding of the value
            // and of the sum of the deviations it is formed from (a few ε of
            // their size, which the root mean square bounds).
            const double mean_x = std::ldexp(
                static_cast<double>(t.offset_x) / 16 + static_cast<double>(sum_x) / (16 * nd),
                t.scale);
            const double mean_y = std::ldexp(
                static_cast<double>(t.offset_y) / 16 + static_cast<double>(sum_y) / (16 * nd),
                t.scale);
            const double spread_x = std::ldexp(std::sqrt(sxx / nd), t.scale);
            const double spread_y = std::ldexp(std::sqrt(syy / nd), t.scale);
            EXPECT_NEAR(s.mean_x, mean_x, 2 * DBL_EPSILON * (std::fabs(mean_x) + 2 * spread_x))
                << d.what << ", " << t.what;
            EXPECT_NEAR(s.mean_y, mean_y, 2 * DBL_EPSILON * (std::fabs(mean_y) + 2 * spread_y))
                << d.what << ", " << t.what;
        }
    }
}

// Equal values give sums of exactly zero, whatever their mean rounds to.
TEST(PairSums, EqualValuesHaveNoSpread) {
    for (double v : {0.1, 1e15 + 0.5, -3e-300, 7e300}) {
        const std::vector<double> x(8, v);
        const std::vector<double> y = {1, 2, 3, 4, 5, 6, 7, 8};
        const PairSums s = pair_sums(x.data(), y.data(), 8, scaling_exponent(x.data(), 8), 0);
        EXPECT_EQ(s.sxx, 0.0) << v;
        EXPECT_EQ(s.sxy, 0.0) << v;
        EXPECT_EQ(s.mean_x, v) << v;
        const CentredSums c = centred_sums(x.data(), 8, scaling_exponent(x.data(), 8));
        EXPECT_EQ(c.sum_of_squares, 0.0) << v;
        EXPECT_EQ(c.mean, v) << v;
    }
}

// No spread, and two values, as far as the values' rounding tells: values a
// few units of their last place apart are one value, at any level and any
// number of cases; values 1E-9 apart are not.
TEST(PairSums, SpreadWithinTheRoundingOfTheValues) {
    auto moved = [](std::vector<double> v, double by_units, bool all) {
        for (std::size_t i = all ? 0 : 2; i < (all ? v.size() : 3); ++i)
            v[i] += (i % 2 ? -by_units : by_units) * std::ldexp(DBL_EPSILON, std::ilogb(v[i]));
        return v;
    };
    const std::vector<double> constant(12, 97.3), big(100000, 1e15 + 0.5), tiny(12, 3e-300);
    struct Case {
        const char* what;
        std::vector<double> v;
        bool none;
    } cases[] = {
        {"12 equal values", constant, true},
        {"one moved 4 units", moved(constant, 4, false), true},
        {"all moved 4 units", moved(constant, 4, true), true},
        {"100000 values near 1E15 moved 4 units", moved(big, 4, true), true},
        {"values near 3E-300 moved 4 units", moved(tiny, 4, true), true},
        {"one moved 2^20 units", moved(constant, 1 << 20, false), false},
        {"one moved by 1E-9 of its value",
         [&] {
             auto v = constant;
             v[2] *= 1 + 1e-9;
             return v;
         }(),
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(without_spread(c.v.data(), static_cast<int>(c.v.size())), c.none) << c.what;

    // 6.2 eleven times give or take a unit, and 9.7: two values; a third
    // value 1E-9 away from 6.2 makes three.
    std::vector<double> tied = moved(std::vector<double>(11, 6.2), 1, true);
    tied.push_back(9.7);
    std::sort(tied.begin(), tied.end());
    EXPECT_TRUE(two_values_without_spread(tied.data(), 12));
    tied[5] = 6.2 * (1 + 1e-9);
    std::sort(tied.begin(), tied.end());
    EXPECT_FALSE(two_values_without_spread(tied.data(), 12));
    const std::vector<double> three = {1, 1, 2, 2, 3, 3};
    EXPECT_FALSE(two_values_without_spread(three.data(), 6));
}

}  // namespace
}  // namespace tavrin
