// Incomplete beta ratio: Majumder & Bhattacharjee (1973), algorithm AS 63,
// with accuracy 1E-8, for the shapes that the degrees of freedom of up to
// 8400 cases give; for larger ones (a larger work area), the continued
// fraction of Abramowitz & Stegun (1964) 26.5.8 by Lentz's method
// (Thompson & Barnett 1986).
#include <algorithm>
#include <cmath>
#include <limits>

#include "numeric/probability.h"

namespace tavrin {
namespace {

constexpr double accuracy = 1E-8;

// The series needs at most about 10·(p + q)/min(p, q) terms: a few hundred
// thousand for the shapes that degrees of freedom up to the work area's 8400
// give, fractional ones included. Only shapes millions of times apart and
// arithmetic gone non-finite (p + q overflowing) reach the limit, which stops
// them after about a tenth of a second.
constexpr long max_terms = 10'000'000;

// Beyond largest_series_shapes the series' terms shrink so slowly that its
// stopping rule (a term below 1E-8) ends it while what remains still adds
// up to more than a P value's fourth decimal: with 10^6 degrees of freedom,
// P(F(1, d) > 1) would come out .3156 for .3173, after tens of thousands of
// terms.

// I_x(p, q) from the continued fraction, for x below the mean
// (p + 1)/(p + q + 2) where it converges fast: in a few times sqrt(max(p,
// q)) steps, to the last few bits.
BetaStatus beta_fraction(double x, double p, double q, double& result) {
    constexpr double tiny = 1E-300;  // keeps Lentz's ratios away from 0
    constexpr double close = 4 * std::numeric_limits<double>::epsilon();
    const double s = p + q;
    double c = 1.0;
    double d = 1.0 - s * x / (p + 1.0);
    if (std::fabs(d) < tiny) d = tiny;
    d = 1.0 / d;
    double h = d;
    for (long m = 1;; ++m) {
        if (m > max_terms) return BetaStatus::series_not_converged;
        const double m2 = 2.0 * static_cast<double>(m);
        const double md = static_cast<double>(m);
        // The even and the odd step of the fraction.
        for (const double a : {md * (q - md) * x / ((p - 1.0 + m2) * (p + m2)),
                               -(p + md) * (s + md) * x / ((p + m2) * (p + 1.0 + m2))}) {
            d = 1.0 + a * d;
            if (std::fabs(d) < tiny) d = tiny;
            c = 1.0 + a / c;
            if (std::fabs(c) < tiny) c = tiny;
            d = 1.0 / d;
            h *= d * c;
        }
        if (std::fabs(d * c - 1.0) <= close) break;
    }
    const double ln_beta = log_gamma(p) + log_gamma(q) - log_gamma(s);
    result = std::exp(p * std::log(x) + q * std::log1p(-x) - ln_beta) * h / p;
    return BetaStatus::ok;
}

}  // namespace

BetaStatus incomplete_beta(double x, double p, double q, double& result) {
    // The negated comparisons also refuse NaN.
    if (!(p > 0.0 && q > 0.0 && std::isfinite(p) && std::isfinite(q))) {
        return BetaStatus::bad_shape;
    }
    if (!(x >= 0.0 && x <= 1.0)) return BetaStatus::x_outside_unit;
    if (x == 0.0 || x == 1.0) {
        result = x;
        return BetaStatus::ok;
    }

    if (p + q > largest_series_shapes) {
        if (x * (p + q + 2.0) < p + 1.0) return beta_fraction(x, p, q, result);
        double upper = 0.0;
        const BetaStatus status = beta_fraction(1.0 - x, q, p, upper);
        if (status == BetaStatus::ok) result = 1.0 - upper;
        return status;
    }

    // Sum the series in whichever tail converges faster, then reflect.
    double s = p + q;
    double c = 1.0 - x;
    double xx = x;
    double pp = p;
    double qq = q;
    const bool swapped = p < s * x;
    if (swapped) {
        xx = c;
        c = x;
        pp = q;
        qq = p;
    }

    double term = 1.0;
    double i = 1.0;
    double sum = 1.0;
    // n counts the terms still driven by qq; it is kept as a whole real so that
    // a large qq + c·s cannot overflow an integer.
    double n = std::trunc(qq + c * s);
    double rx = xx / c;
    double temp = qq - i;
    if (n == 0.0) rx = xx;
    for (long terms = 1;; ++terms) {
        if (terms > max_terms) return BetaStatus::series_not_converged;
        term = term * temp * rx / (pp + i);
        sum += term;
        const double size = std::fabs(term);
        if (size <= accuracy && size <= accuracy * sum) break;
        i += 1.0;
        n -= 1.0;
        if (n >= 0.0) {
            temp = qq - i;
            if (n == 0.0) rx = xx;
        } else {
            temp = s;
            s += 1.0;
        }
    }

    const double ln_beta = log_gamma(p) + log_gamma(q) - log_gamma(p + q);
    double ratio = sum * std::exp(pp * std::log(xx) + (qq - 1.0) * std::log(c) - ln_beta) / pp;
    if (swapped) ratio = 1.0 - ratio;
    result = ratio;
    return BetaStatus::ok;
}

}  // namespace tavrin
