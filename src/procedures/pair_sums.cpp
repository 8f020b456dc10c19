#include "procedures/pair_sums.h"

namespace tavrin {

PairSums pair_sums(const double* x, const double* y, int n) {
    PairSums s;
    const double count = n;
    double sum_x = 0.0, sum_y = 0.0;
    for (int i = 0; i < n; ++i) {
        sum_x += x[i];
        sum_y += y[i];
    }
    s.mean_x = sum_x / count;
    s.mean_y = sum_y / count;
    for (int i = 0; i < n; ++i) {
        const double dx = x[i] - s.mean_x;
        const double dy = y[i] - s.mean_y;
        s.sxx += dx * dx;
        s.syy += dy * dy;
        s.sxy += dx * dy;
    }
    return s;
}

}  // namespace tavrin
