#include "numeric/central_value.h"

#include <algorithm>
#include <cmath>

namespace tavrin {

double value_nearest_mean(const double* v, int n) {
    // A rough mean, good to a few n·ε of the largest value: enough to find
    // the data value nearest the true one.
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += v[i];
    double rough = sum / n;
    if (!std::isfinite(rough)) {
        // The sum overflowed: halve the values first (exact).
        sum = 0.0;
        for (int i = 0; i < n; ++i) sum += v[i] / 2;
        rough = sum / n * 2;
    }
    double best = v[0];
    double distance = std::fabs(v[0] - rough);
    for (int i = 1; i < n; ++i) {
        const double d = std::fabs(v[i] - rough);
        if (d < distance || (d == distance && v[i] < best)) {
            best = v[i];
            distance = d;
        }
    }
    return best;
}

double central_value(const double* x, int n, double* scratch) {
    if (n < 1) return 0.0;
    std::copy(x, x + n, scratch);
    const auto [low, high] = std::minmax_element(scratch, scratch + n);
    const double spread = *high - *low;
    std::nth_element(scratch, scratch + (n - 1) / 2, scratch + n);
    const double middle = scratch[(n - 1) / 2];
    // Constant data (spread 0) are measured from their value, and so become
    // exactly 0.
    return std::fabs(middle) > spread ? middle : 0.0;
}

}  // namespace tavrin
