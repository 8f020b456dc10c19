#include "numeric/central_value.h"

#include <algorithm>
#include <cmath>

namespace tavrin {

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
