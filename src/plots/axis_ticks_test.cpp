// The ticks of a printed axis, worked by hand: the first step of 1, 2, 2.5,
// 5 x 10^k that leaves at most 8 ticks over the data widened to whole steps,
// and the labels that give each tick's value exactly in the fewest digits.
#include "plots/axis_ticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace tavrin {
namespace {

struct TickCase {
    double low, high;
    std::vector<std::string> labels;
    double axis_low, axis_high;
};

TEST(AxisTicksTest, HandWorkedRanges) {
    const TickCase cases[] = {
        // Span 9: steps 1 (10 ticks) too many, 2 gives 0..10.
        {1, 10, {"0", "2", "4", "6", "8", "10"}, 0, 10},
        // Span 7.6: step 1 gives 2..10, 9 ticks; step 2 gives 5.
        {2.0, 9.6, {"2", "4", "6", "8", "10"}, 2, 10},
        // Through zero: step 0.2 from -0.4 to 0.6; zero is "0", never "-0".
        {-0.4, 0.6, {"-0.4", "-0.2", "0", "0.2", "0.4", "0.6"}, -0.4, 0.6},
        // All negative: 0.5 gives -7.5..-2, 12 ticks; 1 gives -8..-2.
        {-7.3, -2.1, {"-8", "-7", "-6", "-5", "-4", "-3", "-2"}, -8, -2},
        // A step of 2.5 x 10^-1: 0..1.75, 8 ticks.
        {0, 1.7, {"0", "0.25", "0.5", "0.75", "1", "1.25", "1.5", "1.75"}, 0, 1.75},
        // Near 1E6 with a span of 63: steps 1 to 5 give 64 to 13 ticks,
        // 10 gives 8; seven digits read plainly.
        {1000000,
         1000063,
         {"1000000", "1000010", "1000020", "1000030", "1000040", "1000050", "1000060", "1000070"},
         1000000,
         1000070},
        // Far below 1: 5E-9 gives 9 ticks, 1E-8 gives 5; "0.00000004" is
        // longer than 7 characters, "4E-8" is not.
        {0, 9 * 4e-9, {"0", "1E-8", "2E-8", "3E-8", "4E-8"}, 0, 4e-8},
        // Far above 1.
        {0, 4.5e12, {"0", "1E12", "2E12", "3E12", "4E12", "5E12"}, 0, 5e12},
        // Steps of 2.5 far from 1 keep their digits.
        {0,
         1.7e-6,
         {"0", "2.5E-7", "5E-7", "7.5E-7", "1E-6", "1.25E-6", "1.5E-6", "1.75E-6"},
         0,
         1.75e-6},
    };
    for (const TickCase& c : cases) {
        const AxisTicks t = axis_ticks(c.low, c.high);
        SCOPED_TRACE(std::to_string(c.low) + " to " + std::to_string(c.high));
        EXPECT_EQ(t.labels, c.labels);
        ASSERT_EQ(t.values.size(), t.labels.size());
        EXPECT_DOUBLE_EQ(t.low, c.axis_low);
        EXPECT_DOUBLE_EQ(t.high, c.axis_high);
        EXPECT_GE(t.values.size(), 4u);
        EXPECT_LE(t.values.size(), 8u);
        EXPECT_LE(t.low, c.low);
        EXPECT_GE(t.high, c.high);
    }
}

// Ranges of every size and place: 4 to 8 ticks covering the data, equally
// spaced, labels all different.
TEST(AxisTicksTest, FourToEightDistinctTicksCoverAnyRange) {
    for (double low : {-3e300, -12345.678, -1.0, 0.0, 0.001, 7.0, 1e15}) {
        for (double span : {1e-9, 0.3, 1.0, 7.77, 99.0, 1e6, 3.3e12}) {
            const double high = low + span * (low == 0 ? 1 : std::abs(low) > 1 ? std::abs(low) : 1);
            if (!(low < high) || !std::isfinite(high)) continue;
            const AxisTicks t = axis_ticks(low, high);
            SCOPED_TRACE(std::to_string(low) + " to " + std::to_string(high));
            ASSERT_GE(t.values.size(), 4u);
            ASSERT_LE(t.values.size(), 8u);
            EXPECT_LE(t.low, low);
            EXPECT_GE(t.high, high);
            for (std::size_t i = 1; i < t.labels.size(); ++i) {
                EXPECT_NE(t.labels[i], t.labels[i - 1]);
                EXPECT_LT(t.values[i - 1], t.values[i]);
                EXPECT_NE(t.labels[i], "-0");
            }
        }
    }
}

// Near the largest reals the tick past the data is beyond them: the axis
// ends at the data.
TEST(AxisTicksTest, AnAxisEndBeyondTheRealsIsTheData) {
    // Steps of 1E307 give 10 to 18 of them, 9 ticks; steps of 2E307 give
    // 5 to 9 of them, and 1.8E308 is beyond the reals.
    const AxisTicks t = axis_ticks(1e308, 1.75e308);
    EXPECT_EQ(t.labels, (std::vector<std::string>{"1E308", "1.2E308", "1.4E308", "1.6E308"}));
    EXPECT_EQ(t.high, 1.75e308);
    // A span that is itself beyond the reals when doubled: steps of 5E307.
    const AxisTicks wide = axis_ticks(-1.5e308, 1.5e308);
    EXPECT_GE(wide.labels.size(), 4u);
    EXPECT_LE(wide.labels.size(), 8u);
}

TEST(AxisTicksTest, ShortValuesInTheLabelsStyle) {
    EXPECT_EQ(short_value(-2.5e12), "-2.5E12");
    EXPECT_EQ(short_value(1e-8), "1E-8");
    EXPECT_EQ(short_value(6.1577351), "6.15774");
    EXPECT_EQ(short_value(-0.0), "0");
    EXPECT_EQ(short_value(1.5e100), "1.5E100");
}

// Ranges among the subnormals, whose halves round to the same value: an
// axis that covers the data from finite ticks, labels all different.
TEST(AxisTicksTest, RangesAmongTheSubnormals) {
    const double tiny = std::numeric_limits<double>::denorm_min();
    for (auto [low, high] : {std::pair{0.0, tiny}, std::pair{tiny, 3 * tiny},
                             std::pair{-tiny, tiny}, std::pair{0.0, 1e-310}}) {
        SCOPED_TRACE(std::to_string(low) + " to " + std::to_string(high));
        const AxisTicks t = axis_ticks(low, high);
        ASSERT_GE(t.values.size(), 2u);
        EXPECT_LE(t.values.front(), low);
        EXPECT_GE(t.values.back(), high);
        for (std::size_t i = 1; i < t.values.size(); ++i) {
            EXPECT_TRUE(std::isfinite(t.values[i]));
            EXPECT_LT(t.values[i - 1], t.values[i]);
            EXPECT_NE(t.labels[i], t.labels[i - 1]);
        }
    }
}

}  // namespace
}  // namespace tavrin
