#include "numeric/scaling.h"

#include <cfloat>
#include <cmath>

namespace tavrin {

int scaling_exponent(const double* x, int n) {
    double largest = 0.0;
    for (int i = 0; i < n; ++i) {
        if (std::isfinite(x[i])) largest = std::fmax(largest, std::fabs(x[i]));
    }
    if (!(largest > 0.0)) return 0;
    const int e = std::ilogb(largest);
    return e >= -200 && e <= 200 ? 0 : e;
}

int scaling_exponent(const double* x, int n, const double* y, int m) {
    const int ex = scaling_exponent(x, n);
    const int ey = scaling_exponent(y, m);
    if (ex == 0 && ey == 0) return 0;
    // The larger magnitude decides; an exponent of 0 from in-range values
    // stands for a largest value of at most 2^200.
    double largest = 0.0;
    for (int i = 0; i < n; ++i) {
        if (std::isfinite(x[i])) largest = std::fmax(largest, std::fabs(x[i]));
    }
    for (int i = 0; i < m; ++i) {
        if (std::isfinite(y[i])) largest = std::fmax(largest, std::fabs(y[i]));
    }
    return scaling_exponent(&largest, 1);
}

double scale_up_finite(double v, int e) {
    const double scaled = std::ldexp(v, e);
    if (std::isinf(scaled) && std::isfinite(v)) return std::copysign(DBL_MAX, v);
    return scaled;
}

void scale_down(double* x, int n, int e) {
    if (e == 0) return;
    for (int i = 0; i < n; ++i) x[i] = std::ldexp(x[i], -e);
}

}  // namespace tavrin
