// Incomplete beta ratio: Majumder & Bhattacharjee (1973), algorithm AS 63,
// with accuracy 1E-8.
#include <cmath>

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
