// Logarithm of the gamma function: Pike & Hill (1966), ACM algorithm 291.
#include <cmath>

#include "numeric/probability.h"

namespace tavrin {

double log_gamma(double x) {
    if (x <= 0.0) return 0.0;
    // Stirling's series is accurate from 7 up; a smaller argument is shifted
    // there with the recurrence Γ(y + 1) = y·Γ(y).
    double f = 0.0;
    double y = x;
    if (y < 7.0) {
        f = 1.0;
        int k = 0;
        while (y + k < 7.0) {
            f *= y + k;
            ++k;
        }
        y += k;
        f = -std::log(f);
    }
    const double z = 1.0 / (y * y);
    return f + (y - 0.5) * std::log(y) - y + 0.918938533204673 +
           (((-0.000595238095238 * z + 0.000793650793651) * z - 0.002777777777778) * z +
            0.083333333333333) /
               y;
}

}  // namespace tavrin
