#include "procedures/dip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "memory_report.h"
#include "numeric/sort.h"

namespace tavrin {
namespace {

TEST(DipCategory, TableRowsInterpolationAndExtrapolation) {
    double c[4];
    dip_critical_values(10, c);
    EXPECT_EQ(c[1], 0.1393);
    EXPECT_EQ(dip_category(10, 0.1393), 3);
    EXPECT_EQ(dip_category(10, 0.13929), 2);
    // n = 12: T sqrt(N) interpolated between the rows for 10 and 15.
    dip_critical_values(12, c);
    const double t = 2.0 / 5.0;
    const double rows10[4] = {0.1302, 0.1393, 0.1599, 0.1813};
    const double rows15[4] = {0.1102, 0.1187, 0.1361, 0.1557};
    for (int k = 0; k < 4; ++k) {
        double lo = rows10[k] * std::sqrt(10.0), hi = rows15[k] * std::sqrt(15.0);
        EXPECT_NEAR(c[k], (lo + t * (hi - lo)) / std::sqrt(12.0), 1e-15) << k;
    }
    dip_critical_values(400, c);
    EXPECT_NEAR(c[0], 0.02397, 5e-6);
    EXPECT_NEAR(c[3], 0.0501 * std::sqrt(200.0) / 20.0, 1e-15);
    EXPECT_EQ(dip_category(100, 0.07), 5);
    EXPECT_EQ(dip_category(3, 0.9), 1);
    EXPECT_EQ(dip_category(0, 0.0), 1);
}

TEST(DipStatistic, SmallAndDegenerateSamples) {
    const double three[] = {1, 2, 3};
    EXPECT_EQ(dip_statistic(three, 3).dip, 0.0);
    const double equal[] = {5, 5, 5, 5, 5};
    EXPECT_EQ(dip_statistic(equal, 5).dip, 0.0);
    EXPECT_EQ(dip_statistic(nullptr, 0).dip, 0.0);
    // Evenly spaced values are as unimodal as a sample can be: D = 1/(2n).
    const double even[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_NEAR(dip_statistic(even, 8).dip, 1.0 / 16, 1e-15);
    // Two tight clusters far apart are beyond the 0.1% point.
    const double two[] = {0, 0.01, 0.02, 0.03, 0.04, 10, 10.01, 10.02, 10.03, 10.04};
    EXPECT_GT(dip_statistic(two, 10).dip, 0.1813);
}

TEST(DipStatistic, EndsWithinItsBoundsOnAwkwardSamples) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 400; ++trial) {
        int n = 4 + trial % 97;
        std::vector<double> x(static_cast<std::size_t>(n));
        std::uniform_int_distribution<int> few(0, 1 + trial % 6);  // many ties
        std::normal_distribution<double> spread(0, 1);
        for (double& v : x) v = trial % 2 ? few(random) : spread(random) + (random() % 3) * 4;
        sort_by_key(x.data(), n);
        if (x.front() == x.back()) continue;
        double d = dip_statistic(x.data(), n).dip;
        EXPECT_GE(d, 1.0 / (2 * n) - 1e-12) << trial;
        EXPECT_LE(d, 0.25 + 1e-12) << trial;
    }
}

// The dip does not change when the sample is shifted or scaled. On values
// in quarters these are exact, down to subnormal values and up to the
// largest doubles (whose differences overflow unless the sample is scaled).
TEST(DipStatistic, ShiftsAndPowerOfTwoScalingsChangeNothing) {
    const std::vector<double> x = {-3, -2.5, -2, 0.5, 1, 1.25, 2, 3, 3.5, 4};
    const double want = dip_statistic(x.data(), 10).dip;
    EXPECT_GT(want, 1.0 / 20);  // more than the least possible dip
    for (auto [scale, shift] : {std::pair{0x1p1021, 0.0},
                                {0x1p-1070, 0.0},
                                {0x1p600, 0.0},
                                {0x1p-600, 0.0},
                                {1.0, 0x1p45},
                                {1.0, -0x1p45}}) {
        std::vector<double> moved;
        for (double v : x) moved.push_back(v * scale + shift);
        EXPECT_EQ(dip_statistic(moved.data(), 10).dip, want) << scale << " " << shift;
    }
}

TEST(DipReport, OneLinePerVariableWithTheRangeText) {
    testing::MemoryReport r;
    WorkArea work;
    work.set_columns_per_case(6);
    work.take_rows(10);
    for (int i = 0; i < 10; ++i) {
        work.column(1)[i] = missing_value;
        work.column(2)[i] = 10 - i;  // evenly spaced: D = 1/(2n)
    }
    dip_test(r.report, work, 2, 10, {"        NONE", "      TWO(1)"});
    EXPECT_EQ(r.file(),
              "         NONE Sample size =   0   Dip statistic =  .0000     0.10  < P\r\n"
              "       TWO(1) Sample size =  10   Dip statistic =  .0500     0.10  < P\r\n");
}

}  // namespace
}  // namespace tavrin
