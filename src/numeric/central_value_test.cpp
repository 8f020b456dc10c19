/*
 * Runs central_value over a table of inputs and compares each result exactly: the lower median for
 * data far from zero, zero for data spanning zero, near zero against their spread, or empty.
 */
#include "numeric/central_value.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavrin {
namespace {

TEST(CentralValue, MedianOfDataFarFromZeroElseZero) {
    struct Case {
        std::vector<double> x;
        double want;
    } cases[] = {
        {{1e15 + 3, 1e15 + 1, 1e15 + 2, 1e15}, 1e15 + 1},  // the lower median
        {{0.1, 0.1, 0.1}, 0.1},                            // constant: its value
        {{-7, -5, -6}, -6},
        {{-1, 2, 0.5}, 0.0},   // spanning 0
        {{3, 16, 5, 8}, 0.0},  // nearer 0 than their spread
        {{}, 0.0},
    };
    for (const Case& c : cases) {
        // A scratch area as long as the input goes in as the third argument.
        std::vector<double> scratch(c.x.size());
        EXPECT_EQ(central_value(c.x.data(), static_cast<int>(c.x.size()), scratch.data()), c.want)
            << c.x.size();
    }
}

}  // namespace
}  // namespace tavrin
