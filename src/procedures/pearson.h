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

// r_a = r_b for two correlations that share one variable; r_c correlates the
// two variables that are not shared.
ZTest overlap_test(double r_a, double r_b, double r_c, int n);
// r_12 = r_34 for two correlations that share no variable.
ZTest disjoint_test(double r_12, double r_13, double r_14, double r_23, double r_24, double r_34,
                    int n);

}  // namespace tavrin
