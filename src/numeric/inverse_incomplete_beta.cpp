// Inverse of the incomplete beta ratio: Majumder & Bhattacharjee (1973),
// algorithm AS 64, as revised by Cran, Martin & Thomas (1977), algorithm AS 109,
// with accuracy 1E-14.
#include <algorithm>
#include <cmath>
#include <limits>

#include "numeric/probability.h"

namespace tavrin {
namespace {

constexpr double accuracy = 1E-14;

// Safety stops. The Newton steps settle within a few dozen steps for the shapes
// and levels the procedures use, and within about a hundred for probabilities
// near 1E-300; a trial step is cut by thirds until it fits, and after about 700
// cuts it is zero, which always fits. Only non-finite arithmetic reaches these.
constexpr int max_steps = 1000;
constexpr int max_cuts = 2000;

// Newton steps on I_x(p, q) - a from x, until a step no longer moves x by
// more than a few units in the last place of the nearer end's distance: a
// root near 1 (a critical t with many degrees of freedom lies at 1 - 4E-6)
// then has its distance from 1 to ten digits, not to the 1E-7 of x that the
// steps above settle for.
BetaStatus polish(double a, double p, double q, double ln_beta, double x, double& result) {
    for (int step = 0; step < max_steps; ++step) {
        double ratio = 0.0;
        const BetaStatus status = incomplete_beta(x, p, q, ratio);
        if (status != BetaStatus::ok) return status;
        const double density =
            std::exp((p - 1.0) * std::log(x) + (q - 1.0) * std::log1p(-x) - ln_beta);
        double change = (ratio - a) / density;
        if (!std::isfinite(change)) break;
        // Halved until the step stays inside (0, 1).
        while (change != 0.0 && !(x - change > 0.0 && x - change < 1.0)) change /= 2.0;
        x -= change;
        if (std::fabs(change) <=
            4 * std::numeric_limits<double>::epsilon() * std::min(x, 1.0 - x)) {
            break;
        }
    }
    result = x;
    return BetaStatus::ok;
}

}  // namespace

BetaStatus inverse_incomplete_beta(double a, double p, double q, double& result) {
    // The negated comparisons also refuse NaN.
    if (!(p > 0.0 && q > 0.0 && std::isfinite(p) && std::isfinite(q))) {
        return BetaStatus::inverse_bad_shape;
    }
    if (!(a >= 0.0 && a <= 1.0)) return BetaStatus::a_outside_unit;
    if (a == 0.0 || a == 1.0) {
        result = a;
        return BetaStatus::ok;
    }

    const double ln_beta = log_gamma(p) + log_gamma(q) - log_gamma(p + q);

    // Work in the lower half of the probabilities and reflect at the end.
    double aa = a;
    double pp = p;
    double qq = q;
    const bool swapped = a > 0.5;
    if (swapped) {
        aa = 1.0 - a;
        pp = q;
        qq = p;
    }

    // Starting value: from a normal approximation when both shapes exceed 1,
    // otherwise from a chi-square approximation or the tails of the density.
    double r = std::sqrt(-std::log(aa * aa));
    double y = r - (2.30753 + 0.27061 * r) / (1.0 + (0.99229 + 0.04481 * r) * r);
    double s = 0.0;
    double t = 0.0;
    double x = 0.0;
    if (pp > 1.0 && qq > 1.0) {
        r = (y * y - 3.0) / 6.0;
        s = 1.0 / (2.0 * pp - 1.0);
        t = 1.0 / (2.0 * qq - 1.0);
        const double h = 2.0 / (s + t);
        const double w =
            y * std::sqrt(h + r) / h - (t - s) * (r + 0.8333333333333334 - 2.0 / (3.0 * h));
        x = pp / (pp + qq * std::exp(2.0 * w));
    } else {
        r = 2.0 * qq;
        t = 1.0 / (9.0 * qq);
        const double cube_root = 1.0 - t + y * std::sqrt(t);
        t = r * cube_root * cube_root * cube_root;
        if (t <= 0.0) {
            x = 1.0 - std::exp((std::log((1.0 - aa) * qq) + ln_beta) / qq);
        } else {
            t = (4.0 * pp + r - 2.0) / t;
            if (t <= 1.0) {
                x = std::exp((std::log(aa * pp) + ln_beta) / pp);
            } else {
                x = 1.0 - 2.0 / (t + 1.0);
            }
        }
    }

    // Newton steps on I_x(pp, qq) - aa, each step divided by thirds until it
    // shrinks below the last accepted step size and keeps x inside (0, 1).
    r = 1.0 - pp;
    t = 1.0 - qq;
    double y_prev = 0.0;
    double sq = 1.0;
    double prev = 1.0;
    // For aa below about 1E-162, aa² underflows and the starting value is NaN;
    // the negated test sends it to the lower end, where such a root lies.
    if (!(x >= 0.0001)) x = 0.0001;
    if (x > 0.9999) x = 0.9999;

    for (int step = 0;; ++step) {
        if (step == max_steps) return BetaStatus::newton_not_converged;
        double ratio = 0.0;
        const BetaStatus status = incomplete_beta(x, pp, qq, ratio);
        if (status != BetaStatus::ok) return status;
        y = (ratio - aa) * std::exp(ln_beta + r * std::log(x) + t * std::log(1.0 - x));
        if (y * y_prev <= 0.0) prev = sq;
        double g = 1.0;
        double tx = x;
        bool settled = false;
        for (int cut = 0;; ++cut) {
            if (cut == max_cuts) return BetaStatus::newton_not_converged;
            const double adj = g * y;
            sq = adj * adj;
            tx = x - adj;
            if (sq >= prev || !(tx >= 0.0 && tx <= 1.0)) {
                g /= 3.0;
                continue;
            }
            if (prev <= accuracy || y * y <= accuracy) {
                settled = true;
                break;
            }
            if (tx == 0.0 || tx == 1.0) {
                g /= 3.0;
                continue;
            }
            settled = tx == x;
            break;
        }
        if (settled) break;
        x = tx;
        y_prev = y;
    }

    x = swapped ? 1.0 - x : x;
    if (p + q > largest_series_shapes) return polish(a, p, q, ln_beta, x, result);
    result = x;
    return BetaStatus::ok;
}

}  // namespace tavrin
