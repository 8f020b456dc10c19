#include "procedures/pair_sums.h"

#include <cmath>
#include <vector>

#include "numeric/central_value.h"
#include "numeric/rounding.h"
#include "numeric/scaling.h"

namespace tavrin {

bool varies(const double* v, int n) {
    for (int i = 1; i < n; ++i) {
        if (v[i] != v[0]) return true;
    }
    return false;
}

namespace {

// The values v·2^-e, deviations taken from a central value c: a difference
// of two values on a common grid is exact, so an offset costs nothing here.
struct Deviations {
    const double* v;
    int e;
    double c;
    double operator()(int i) const { return times_power_of_two(v[i], -e) - c; }
};

Deviations deviations_of(const double* v, int n, int e) {
    // The central value of the scaled values is the scaled central value.
    return Deviations{v, e, std::ldexp(value_nearest_mean(v, n), -e)};
}

// The mean of the deviations, with the correction pass that recovers the
// rounding of the first (Bjorck's refinement: the mean of the residual
// deviations about the first mean is added to it).
template <typename D>
double mean_of(const D& d, int n) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += d(i);
    const double first = sum / n;
    double correction = 0.0;
    for (int i = 0; i < n; ++i) correction += d(i) - first;
    return first + correction / n;
}

}  // namespace

PairSums pair_sums(const double* x, const double* y, int n, int ex, int ey) {
    PairSums s;
    s.exponent_x = ex;
    s.exponent_y = ey;
    const Deviations dx = deviations_of(x, n, ex);
    const Deviations dy = deviations_of(y, n, ey);
    const double mx = mean_of(dx, n);
    const double my = mean_of(dy, n);
    s.mean_x = std::ldexp(dx.c + mx, ex);
    s.mean_y = std::ldexp(dy.c + my, ey);
    s.central_x = dx.c;
    s.central_y = dy.c;
    s.mean_dx = mx;
    s.mean_dy = my;
    // Sums about the means with the correction of the corrected two-pass
    // algorithm (Chan, Golub and LeVeque 1983): what the deviations still
    // sum to is the rounding of the mean, and its square over n is taken off.
    double sum_x = 0.0, sum_y = 0.0;
    for (int i = 0; i < n; ++i) {
        const double u = dx(i) - mx;
        const double v = dy(i) - my;
        sum_x += u;
        sum_y += v;
        s.sxx += u * u;
        s.syy += v * v;
        s.sxy += u * v;
        s.abs_xy += std::fabs(u * v);
    }
    s.sxx -= sum_x * sum_x / n;
    s.syy -= sum_y * sum_y / n;
    s.sxy -= sum_x * sum_y / n;
    // Equal values leave exactly zero; rounding cannot take a sum of squares
    // below it.
    if (s.sxx < 0) s.sxx = 0;
    if (s.syy < 0) s.syy = 0;
    return s;
}

double PairSums::deviation_x(double x) const {
    return (times_power_of_two(x, -exponent_x) - central_x) - mean_dx;
}

double PairSums::deviation_y(double y) const {
    return (times_power_of_two(y, -exponent_y) - central_y) - mean_dy;
}

namespace {

bool essentially_constant_in_scaled_units(double mean, double sum_of_squares, int n) {
    if (n < 2) return true;
    return essentially_constant(mean, std::sqrt(sum_of_squares / (n - 1)));
}

}  // namespace

bool without_spread(const double* v, int n) {
    if (n < 2) return true;
    const int e = scaling_exponent(v, n);
    const CentredSums s = centred_sums(v, n, e);
    return essentially_constant_in_scaled_units(std::ldexp(s.mean, -e), s.sum_of_squares, n);
}

bool two_values_without_spread(const double* sorted, int n) {
    // The mean and sum of squares of every run from the top (Welford's
    // updates, which keep their digits), then of every run from the bottom
    // beside them.
    const int e = scaling_exponent(sorted, n);
    std::vector<double> mean_above(static_cast<std::size_t>(n) + 1),
        squares_above(static_cast<std::size_t>(n) + 1);
    double mean = 0, squares = 0;
    for (int k = n - 1; k >= 0; --k) {
        const double v = std::ldexp(sorted[k], -e), count = n - k;
        const double d = v - mean;
        mean += d / count;
        squares += d * (v - mean);
        mean_above[static_cast<std::size_t>(k)] = mean;
        squares_above[static_cast<std::size_t>(k)] = squares;
    }
    mean = squares = 0;
    for (int k = 1; k < n; ++k) {
        const double v = std::ldexp(sorted[k - 1], -e);
        const double d = v - mean;
        mean += d / k;
        squares += d * (v - mean);
        if (sorted[k] == sorted[k - 1]) continue;
        const auto at = static_cast<std::size_t>(k);
        if (essentially_constant_in_scaled_units(mean, squares, k) &&
            essentially_constant_in_scaled_units(mean_above[at], squares_above[at], n - k))
            return true;
    }
    return false;
}

bool x_essentially_constant(const PairSums& s, int n) {
    return essentially_constant_in_scaled_units(s.central_x + s.mean_dx, s.sxx, n);
}

bool y_essentially_constant(const PairSums& s, int n) {
    return essentially_constant_in_scaled_units(s.central_y + s.mean_dy, s.syy, n);
}

bool covariance_is_rounding(const PairSums& s) {
    return within_rounding(s.sxy, s.abs_xy);
}

LineResiduals line_residuals(const PairSums& s, double slope, const double* x, const double* y,
                             int n) {
    LineResiduals line;
    line.on_line = true;
    for (int i = 0; i < n; ++i) {
        const double dy = s.deviation_y(y[i]), fit = slope * s.deviation_x(x[i]);
        const double e = dy - fit;
        const double mean_y = s.central_y + s.mean_dy;
        line.on_line = line.on_line && on_line_at(e, dy + mean_y, fit + mean_y);
        line.sum_of_squares += e * e;
    }
    if (line.on_line) line.sum_of_squares = 0;
    return line;
}

PairSums pair_sums(const double* x, const double* y, int n) {
    return pair_sums(x, y, n, 0, 0);
}

CentredSums centred_sums(const double* v, int n, int e) {
    const Deviations d = deviations_of(v, n, e);
    const double m = mean_of(d, n);
    CentredSums s;
    s.mean = std::ldexp(d.c + m, e);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double u = d(i) - m;
        sum += u;
        s.sum_of_squares += u * u;
    }
    s.sum_of_squares = std::fmax(0.0, s.sum_of_squares - sum * sum / n);
    return s;
}

}  // namespace tavrin
