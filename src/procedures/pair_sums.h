// The means of n pairs (x, y) and the sums of squares and products of their
// deviations: what every correlation and least-squares line here starts from.
#pragma once

namespace tavrin {

struct PairSums {
    double mean_x = 0, mean_y = 0;
    double sxx = 0, syy = 0, sxy = 0;
};

// Two passes: the means first, then the sums about them. n >= 1.
PairSums pair_sums(const double* x, const double* y, int n);

}  // namespace tavrin
