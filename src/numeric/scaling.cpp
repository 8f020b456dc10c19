#include "numeric/scaling.h"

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

void scale_down(double* x, int n, int e) {
    if (e == 0) return;
    for (int i = 0; i < n; ++i) x[i] = std::ldexp(x[i], -e);
}

}  // namespace tavrin
