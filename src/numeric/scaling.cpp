/*
 * Picks a power-of-two exponent from the largest finite magnitude of one or two sets of values. It
 * scales values down by that exponent and back up, clamping an overflowing result to the largest
 * finite double of its sign.
 */
#include "numeric/scaling.h"

#include <cfloat>
#include <cmath>

namespace tavrin {

namespace {

// The exponent for values whose largest magnitude is `largest`.
int exponent_for(double largest) {
    // When there are no finite values, or all of them are zero, the exponent is 0.
    if (!(largest > 0.0)) return 0;
    const int e = std::ilogb(largest);
    // A largest magnitude of 1E300 has ilogb 996, beyond 200, so e is 996; 1E50 has ilogb 166 and
    // gives 0.
    return e >= -200 && e <= 200 ? 0 : e;
}

}  // namespace

double largest_finite_magnitude(const double* x, int n) {
    double largest = 0.0;
    for (int i = 0; i < n; ++i) {
        if (std::isfinite(x[i])) largest = std::fmax(largest, std::fabs(x[i]));
    }
    return largest;
}

int scaling_exponent(const double* x, int n) {
    return exponent_for(largest_finite_magnitude(x, n));
}

int scaling_exponent(const double* x, int n, const double* y, int m) {
    // The larger magnitude of the two sets decides.
    return exponent_for(std::fmax(largest_finite_magnitude(x, n), largest_finite_magnitude(y, m)));
}

double scale_up_finite(double v, int e) {
    const double scaled = std::ldexp(v, e);
    // Only a finite v that overflows is clamped; an infinite or NaN v passes through as ldexp
    // leaves it.
    if (std::isinf(scaled) && std::isfinite(v)) return std::copysign(DBL_MAX, v);
    return scaled;
}

void scale_down(double* x, int n, int e) {
    if (e == 0) return;
    for (int i = 0; i < n; ++i) x[i] = std::ldexp(x[i], -e);
}

}  // namespace tavrin
