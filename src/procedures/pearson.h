// PEARSON: tests of the equality of dependent correlations, that is of
// correlations computed on the same cases, among three or four variables.
#pragma once

#include <string>
#include <vector>

#include "data/variables.h"
#include "output/report_writer.h"

namespace tavrin {

// Columns 1 to k (3 or 4) of the work area hold the n complete cases; names
// are the k 12-character names in command order.
void dependent_correlations(ReportWriter& report, WorkArea& work, int n, int k,
                            const std::vector<std::string>& names);

// A two-sided normal test; 0 with P = 1 when it cannot be computed.
struct ZTest {
    double z = 0.0;
    double p = 1.0;
};

// A correlation r with 1 - r and 1 + r, each known to its own digits (from
// the data, 1 - r is a sum of squares that does not cancel near r = 1).
struct Correlation {
    double r = 0.0;
    double one_minus = 1.0;
    double one_plus = 1.0;
    // From r alone, for correlations away from ±1.
    static Correlation of(double r) { return {r, 1 - r, 1 + r}; }
};

// r_a = r_b for two correlations that share one variable; r_c correlates the
// two variables that are not shared.
ZTest overlap_test(const Correlation& r_a, const Correlation& r_b, const Correlation& r_c, int n);
ZTest overlap_test(double r_a, double r_b, double r_c, int n);
// r_12 = r_34 for two correlations that share no variable.
ZTest disjoint_test(const Correlation& r_12, const Correlation& r_13, const Correlation& r_14,
                    const Correlation& r_23, const Correlation& r_24, const Correlation& r_34,
                    int n);
ZTest disjoint_test(double r_12, double r_13, double r_14, double r_23, double r_24, double r_34,
                    int n);

}  // namespace tavrin
