#include "procedures/isotone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "memory_report.h"

namespace tavrin {
namespace {

struct Fit {
    std::vector<double> fitted, weights, ends;
};

Fit pav(const std::vector<double>& y, std::vector<double> w) {
    Fit f;
    f.fitted.assign(y.size(), -99);
    f.ends.assign(y.size(), -99);
    pool_adjacent_violators(y.data(), w.data(), static_cast<int>(y.size()), f.fitted.data(),
                            f.ends.data());
    f.weights = w;
    return f;
}

void expect_values(const std::vector<double>& got, const std::vector<double>& want,
                   double tol = 1e-12) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << "i = " << i;
}

TEST(PoolAdjacentViolators, WorkedCases) {
    struct Case {
        const char* what;
        std::vector<double> y, w, fitted;
    } cases[] = {
        {"one case", {4.5}, {2}, {4.5}},
        {"one violation", {1, 3, 2, 4}, {1, 1, 1, 1}, {1, 2.5, 2.5, 4}},
        {"already in order", {-1, 0, 0, 2, 7}, {1, 3, 1, 2, 1}, {-1, 0, 0, 2, 7}},
        // Strictly decreasing: one block, the weighted mean (5 + 8 + 3 + 0) / 7.
        {"decreasing", {5, 4, 1, 0}, {1, 2, 3, 1}, {16.0 / 7, 16.0 / 7, 16.0 / 7, 16.0 / 7}},
        // A merge forward that must then merge backward: 4, 5, 1 pools the
        // last two to 3, below 4, then all three to 10 / 3.
        {"backward after forward", {4, 5, 1}, {1, 1, 1}, {10.0 / 3, 10.0 / 3, 10.0 / 3}},
        {"forward only", {2, 5, 1}, {1, 1, 1}, {2, 3, 3}},
        {"weighted", {3, 1, 2}, {1, 1, 2}, {2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_values(pav(c.y, c.w).fitted, c.fitted);
    }
}

// y = 3, 1, 2 with weights 1, 1, 2: the first two pool to 2 with weight 2,
// which is not above the third (2): the blocks stay apart. A block keeps its
// total weight and its last case at its first case.
TEST(PoolAdjacentViolators, EqualMeansStaySeparateBlocks) {
    Fit f = pav({3, 1, 2}, {1, 1, 2});
    EXPECT_EQ(f.weights[0], 2);
    EXPECT_EQ(f.ends[0], 2);
    EXPECT_EQ(f.weights[2], 2);
    EXPECT_EQ(f.ends[2], 3);
}

// An independent fit: a stack of blocks, each new case merged with the top
// while the top's mean is above it.
std::vector<double> stack_fit(const std::vector<double>& y, const std::vector<double>& w) {
    struct Block {
        double sum, weight;
        int count;
    };
    std::vector<Block> blocks;
    for (std::size_t i = 0; i < y.size(); ++i) {
        blocks.push_back({y[i] * w[i], w[i], 1});
        while (blocks.size() > 1) {
            Block& top = blocks.back();
            Block& below = blocks[blocks.size() - 2];
            if (below.sum / below.weight <= top.sum / top.weight) break;
            below.sum += top.sum;
            below.weight += top.weight;
            below.count += top.count;
            blocks.pop_back();
        }
    }
    std::vector<double> fitted;
    for (const Block& b : blocks) fitted.insert(fitted.end(), b.count, b.sum / b.weight);
    return fitted;
}

TEST(PoolAdjacentViolators, AgreesWithAStackOfBlocks) {
    std::mt19937 random(12);
    for (int trial = 0; trial < 300; ++trial) {
        int n = 1 + trial % 60;
        std::uniform_int_distribution<int> few(0, 1 + trial % 5);  // repeated values
        std::normal_distribution<double> noise(0, 2);
        std::vector<double> y, w;
        for (int i = 0; i < n; ++i) {
            y.push_back(trial % 2 ? few(random) : 0.1 * i + noise(random));
            w.push_back(trial % 3 ? 1.0 : 0.5 + few(random));
        }
        SCOPED_TRACE(trial);
        expect_values(pav(y, w).fitted, stack_fit(y, w), 1e-9);
    }
}

TEST(PoolTiedX, RunsOfEqualXTakeTheirWeightedMean) {
    std::vector<double> x = {1, 2, 2, 2, 3, 4, 4};
    std::vector<double> y = {5, 1, 4, 0, 0.1, 7, 8};
    std::vector<double> w = {1, 1, 3, 4, 2, 1, 3};
    std::vector<double> pooled(7);
    pool_tied_x(x.data(), y.data(), w.data(), 7, pooled.data());
    expect_values(pooled, {5, 13.0 / 8, 13.0 / 8, 13.0 / 8, 0.1, 31.0 / 4, 31.0 / 4});
    EXPECT_EQ(pooled[4], 0.1);  // a single case exactly as observed
}

// Tied x receive one fitted value whatever order the sort leaves them in,
// and the table shows y as observed with the weights as gathered.
TEST(IsotonicRegression, TiedXShareOneFittedValue) {
    testing::MemoryReport out;
    // Cases (x, y, w) in file order; x = 2 has y 2 (weight 3) then 4 (weight 1).
    std::vector<double> y = {5, 2, 1, 4, 3}, x = {4, 2, 1, 2, 3}, w = {1, 3, 1, 1, 2};
    std::vector<double> fitted(5), ends(5), saved(5);
    FitDisplay display{out.report, nullptr, 'O', true, "       X    ", "       Y    "};
    isotonic_regression(display,
                        {y.data(), x.data(), w.data(), fitted.data(), ends.data(), saved.data()}, 5,
                        "       W    ");
    expect_values(x, {1, 2, 2, 3, 4});
    // The x = 2 run pools to (2 x 3 + 4) / 4 = 2.5, in order with 1 and 3.
    expect_values(fitted, {1, 2.5, 2.5, 3, 5});
    EXPECT_EQ(y[0], 1);
    EXPECT_EQ(y[1] + y[2], 6);  // 2 and 4, in the sort's order
    EXPECT_EQ(saved[1] + saved[2], 4);
    EXPECT_EQ(y[1] == 2 ? saved[1] : saved[2], 3);
}

// The fit moves with y and does not change when x or the weights are
// scaled or shifted. On a binary grid (y in 1/128ths, weights in quarters)
// the transformed copies are exact, and the fit must move exactly so (up to
// the spacing of the shifted values, 2^-7 at 2^45).
TEST(IsotonicRegression, ShiftsAndPowerOfTwoScalings) {
    const double offset = std::ldexp(1.0, 45);
    struct Case {
        const char* what;
        double y_scale, y_shift, x_scale, x_shift, w_scale;
    } cases[] = {
        {"y plus 2^45", 1, offset, 1, 0, 1},
        {"y less 2^45", 1, -offset, 1, 0, 1},
        {"y times 2^600", std::ldexp(1.0, 600), 0, 1, 0, 1},
        {"y times 2^-600", std::ldexp(1.0, -600), 0, 1, 0, 1},
        {"x times 2^-600", 1, 0, std::ldexp(1.0, -600), 0, 1},
        {"x plus 2^45", 1, 0, 1, offset, 1},
        {"weights times 2^1000", 1, 0, 1, 0, std::ldexp(1.0, 1000)},
        {"weights times 2^-1000", 1, 0, 1, 0, std::ldexp(1.0, -1000)},
    };
    std::mt19937 random(7);
    std::uniform_int_distribution<int> level(-300, 300), step(0, 2), quarter(1, 12);
    std::vector<double> x0, y0, w0;
    for (int i = 0, k = 0; i < 80; ++i, k += step(random)) {
        x0.push_back(k);
        y0.push_back((level(random) + 4 * i) / 128.0);
        w0.push_back(quarter(random) / 4.0);
    }
    const int n = static_cast<int>(x0.size());
    auto fit = [n](std::vector<double> x, std::vector<double> y, std::vector<double> w) {
        testing::MemoryReport out;
        std::vector<double> fitted(x.size()), ends(x.size()), saved(x.size());
        FitDisplay display{out.report, nullptr, 'O', false, "       X    ", "       Y    "};
        isotonic_regression(
            display, {y.data(), x.data(), w.data(), fitted.data(), ends.data(), saved.data()}, n,
            "       W    ");
        return fitted;
    };
    const std::vector<double> want = fit(x0, y0, w0);
    for (const Case& c : cases) {
        std::vector<double> x(x0), y(y0), w(w0);
        for (double& v : x) v = v * c.x_scale + c.x_shift;
        for (double& v : y) v = v * c.y_scale + c.y_shift;
        for (double& v : w) v *= c.w_scale;
        const std::vector<double> got = fit(x, y, w);
        for (int i = 0; i < n; ++i) {
            ASSERT_NEAR((got[i] - c.y_shift) / c.y_scale, want[i], c.y_shift != 0 ? 0x1p-8 : 0.0)
                << c.what << ", i " << i;
        }
    }
}

}  // namespace
}  // namespace tavrin
