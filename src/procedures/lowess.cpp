// Robust locally weighted regression after Cleveland (1979), "Robust locally
// weighted regression and smoothing scatterplots", JASA 74, 829-836, in the
// form of his LOWESS routine: a sliding window of the nearest points, tricube
// distance weights, a weighted straight line at each fitted point, linear
// interpolation over points within delta of the last fit, and bisquare
// robustness weights from six times the median absolute residual.
#include "procedures/lowess.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "numeric/central_value.h"
#include "numeric/rounding.h"
#include "numeric/scaling.h"
#include "numeric/sort.h"
#include "output/layout.h"

namespace tavrin {

namespace {

// The sum of term(j) over j = first..last in four interleaved partial sums,
// added pairwise at the end: the same terms as a running sum in case order,
// in an order that lets the additions overlap instead of each waiting for the
// one before (a running sum is one addition's latency per term). The order
// depends on the positions alone, not on the values.
template <typename Term>
double interleaved_sum(int first, int last, Term term) {
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int j = first;
    for (; j + 3 <= last; j += 4) {
        s0 += term(j);
        s1 += term(j + 1);
        s2 += term(j + 2);
        s3 += term(j + 3);
    }
    for (; j <= last; ++j) s0 += term(j);
    return (s0 + s1) + (s2 + s3);
}

// A sum and the size of its terms, the sum of their magnitudes, in the
// interleaved order of interleaved_sum. `term` gives a term and sets `size`
// to the size of what that term was formed from.
struct SumAndSize {
    double sum = 0.0;
    double size = 0.0;
};

template <typename Term>
SumAndSize interleaved_sum_and_size(int first, int last, Term term) {
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
    double size = 0.0;
    int j = first;
    for (; j + 3 <= last; j += 4) {
        s0 += term(j, size);
        a0 += size;
        s1 += term(j + 1, size);
        a1 += size;
        s2 += term(j + 2, size);
        a2 += size;
        s3 += term(j + 3, size);
        a3 += size;
    }
    for (; j <= last; ++j) {
        s0 += term(j, size);
        a0 += size;
    }
    return {(s0 + s1) + (s2 + s3), (a0 + a1) + (a2 + a3)};
}

}  // namespace

bool lowess_local_fit(const double* xv, const double* yv, int n, double xs, double& ys, int nleft,
                      int nright, double* wv, bool use_rw, const double* rwv, double* ys_terms) {
    // 1-based, as the algorithm is written.
    auto x = [xv](int i) { return xv[i - 1]; };
    auto y = [yv](int i) { return yv[i - 1]; };
    auto w = [wv](int i) -> double& { return wv[i - 1]; };
    auto rw = [rwv](int i) { return rwv[i - 1]; };

    const double range = x(n) - x(1);
    // A single case has a neighbourhood of two that reaches past it.
    const int right = std::min(nright, n);
    const double h = std::max(xs - x(nleft), x(right) - xs);
    const double h9 = 0.999 * h;
    const double h1 = 0.001 * h;

    // The window never leaves out a case tied with its left end that would
    // have weight: it slides past such a case only when x(i) lies farther
    // from the left end than from the right, and then h is the distance to
    // the left end, where the weight is 0. So the smooth does not depend on
    // the order the sort left tied cases in.

    // The scan of the weights ends at the first point right of xs beyond
    // h9, so it takes in every point tied with x(nright); x ascending, that
    // point is found from nright, and points beyond h9 on the left keep
    // weight 0.
    auto beyond = [&](int j) { return x(j) > xs && std::fabs(x(j) - xs) > h9; };
    int end = right;  // the first point beyond, or n + 1
    if (beyond(end)) {
        while (end > nleft && beyond(end - 1)) --end;
    } else {
        ++end;
        while (end <= n && !beyond(end)) ++end;
    }
    const int nrt = end - 1;
    // r/h and w/total as products with the reciprocals, formed once per fit:
    // within a unit in the last place of the quotients, and a division per
    // point (several times a product's cost) saved.
    // Each pass below sets the weights it needs and sums in the same
    // loop: four passes over the window in all, each weight computed and
    // each sum taken in the order they always were.
    const double inverse_h = 1.0 / h;  // unused when h = 0: every r is then <= h1
    const double total = interleaved_sum(nleft, nrt, [&](int j) {
        const double r = std::fabs(x(j) - xs);
        const double q = r * inverse_h;
        const double t = 1.0 - q * q * q;
        double weight = r <= h1 ? 1.0 : t * t * t;
        if (use_rw) weight = rw(j) * weight;
        return w(j) = r <= h9 ? weight : 0.0;
    });
    if (!(total > 0.0)) return false;

    // The line is fitted in x measured from xs: the weighted mean of x is
    // xs + a and x(j) - (xs + a) is (x(j) - xs) - a, so a large common part
    // of the x values (an offset of the data) costs none of their digits.
    //
    // Beside the fitted value, the size of its terms w(j)·y(j), from which
    // its rounding is judged (see robustness_weights).
    const double inverse_total = 1.0 / total;
    // Each branch sums w(j)·y(j); only when the size is asked for does it
    // also sum the sizes, the costlier loop.
    const bool sized = ys_terms != nullptr;
    SumAndSize fit;
    if (!(h > 0.0)) {
        if (!sized) {
            fit.sum =
                interleaved_sum(nleft, nrt, [&](int j) { return (w(j) *= inverse_total) * y(j); });
        } else {
            fit = interleaved_sum_and_size(nleft, nrt, [&](int j, double& size) {
                const double term = (w(j) *= inverse_total) * y(j);
                size = std::fabs(term);
                return term;
            });
        }
    } else {
        const double a = interleaved_sum(
            nleft, nrt, [&](int j) { return (w(j) *= inverse_total) * (x(j) - xs); });
        const double c = interleaved_sum(nleft, nrt, [&](int j) {
            const double d = (x(j) - xs) - a;
            return w(j) * d * d;
        });
        // Too little spread in x for a slope: the fit stays a weighted mean.
        // (The bound is the method's own, a thousandth of the x range: a
        // fraction of the data's spread, not a rounding tolerance.)
        if (std::sqrt(c) > 0.001 * range) {
            const double b = -a / c;  // (xs minus the weighted mean of x) / c
            // A corrected weight is formed from w(j) and w(j)·b·(x(j) - mean
            // of x): where the line passes through its points those cancel,
            // and the weights of the other points are the rounding of their
            // terms. So the size of a term is that of the weight's terms
            // times |y(j)|, not that of the rounded product.
            if (!sized) {
                fit.sum = interleaved_sum(nleft, nrt, [&](int j) {
                    return (w(j) *= b * ((x(j) - xs) - a) + 1.0) * y(j);
                });
            } else {
                fit = interleaved_sum_and_size(nleft, nrt, [&](int j, double& size) {
                    const double line = b * ((x(j) - xs) - a);
                    size = w(j) * (std::fabs(line) + 1.0) * std::fabs(y(j));
                    return (w(j) *= line + 1.0) * y(j);
                });
            }
        } else if (!sized) {
            fit.sum = interleaved_sum(nleft, nrt, [&](int j) { return w(j) * y(j); });
        } else {
            fit = interleaved_sum_and_size(nleft, nrt, [&](int j, double& size) {
                const double term = w(j) * y(j);
                size = std::fabs(term);
                return term;
            });
        }
    }
    ys = fit.sum;
    if (sized) *ys_terms = fit.size;
    return true;
}

namespace {

// Bisquare weights from the sizes of the residuals (|res(i)|, or 0 for a
// residual that counts as 0); rw is the scratch for the median, its two
// middle values put in place by selection (the values a full sort puts
// there, in linear time).
void robustness_weights(const double* size, double* rw, int n) {
    std::copy(size, size + n, rw);
    const int m1 = n / 2 + 1;
    const int m2 = n - m1 + 1;
    if (std::any_of(rw, rw + n, [](double r) { return std::isnan(r); })) {
        sort_by_key(rw, n);  // NaN orders nothing: the sort's own placing
    } else {
        std::nth_element(rw, rw + (m1 - 1), rw + n);
        std::nth_element(rw, rw + (m2 - 1), rw + (m1 - 1));
    }
    const double cmad = 3.0 * (rw[m1 - 1] + rw[m2 - 1]);  // six median absolute residuals
    const double c9 = 0.999 * cmad;
    const double c1 = 0.001 * cmad;
    // With cmad = 0 the middle branch is empty: no division by zero.
    for (int i = 0; i < n; ++i) {
        const double r = size[i];
        if (r <= c1) {
            rw[i] = 1.0;
        } else if (r <= c9) {
            const double q = r / cmad;
            const double t = 1.0 - q * q;
            rw[i] = t * t;
        } else {
            rw[i] = 0.0;
        }
    }
}

// How a pass found each smoothed value, for the sizes of their terms: the
// left end of the window a point was fitted over, 0 for a point whose
// window had no weight (it keeps its observation), and `derived` for one
// that took its value from fitted points (a tied point copies one, a point
// within delta of the last fit lies on the line between two).
constexpr int derived = -1;

// The passes of the smoother on x and y as they are given (ascending x).
// False when `stop_requested` stops it.
class Smoother {
public:
    Smoother(const double* x, const double* y, int n, double fraction, double delta, double* ys,
             double* rw, double* res)
        : xv_(x),
          yv_(y),
          n_(n),
          ns_(std::max(std::min(static_cast<int>(fraction * n), n), 2)),
          delta_(delta),
          ysv_(ys),
          rw_(rw),
          res_(res),
          found_(static_cast<std::size_t>(n)),
          terms_(static_cast<std::size_t>(n)) {}

    bool passes(int nsteps, const std::function<bool()>& stop_requested) {
        // A long counter: NSTEPS may be as large as an int holds.
        const long long passes = static_cast<long long>(std::max(nsteps, 0)) + 1;
        for (long long pass = 1; pass <= passes; ++pass) {
            if (!smooth(pass > 1, stop_requested)) return false;
            for (int k = 0; k < n_; ++k) res_[k] = yv_[k] - ysv_[k];
            if (pass == passes) break;
            // The residuals become their sizes (the column is scratch until
            // the last pass), which are found while rw still holds the
            // weights this pass fitted with.
            residual_sizes(pass > 1);
            robustness_weights(res_, rw_, n_);
        }
        return true;
    }

private:
    double x(int i) const { return xv_[i - 1]; }  // 1-based, as the algorithm is written
    double y(int i) const { return yv_[i - 1]; }
    double& ys(int i) { return ysv_[i - 1]; }
    int& found(int i) { return found_[static_cast<std::size_t>(i - 1)]; }

    // One pass: a fit at each point more than delta beyond the last fitted
    // one, the points between interpolated, tied points copied.
    bool smooth(bool use_rw, const std::function<bool()>& stop_requested) {
        int nleft = 1;
        int nright = ns_;
        int last = 0;
        int i = 1;
        for (;;) {
            // A safe point: a pass of NSTEPS in the hundred thousands takes
            // a while, and a single pass with a wide window on the largest
            // data set a good part of a second.
            if (stop_requested && stop_requested()) return false;
            // Slide the window while the point beyond its right end is
            // strictly nearer to x(i) than its left end.
            while (nright < n_ && x(i) - x(nleft) > x(nright + 1) - x(i)) {
                ++nleft;
                ++nright;
            }
            // The residual column is the scratch for the local weights.
            found(i) = nleft;
            if (!lowess_local_fit(xv_, yv_, n_, x(i), ys(i), nleft, nright, res_, use_rw, rw_)) {
                ys(i) = y(i);
                found(i) = 0;
            }
            if (last < i - 1) {
                const double denom = x(i) - x(last);
                for (int j = last + 1; j < i; ++j) {
                    const double alpha = (x(j) - x(last)) / denom;
                    ys(j) = alpha * ys(i) + (1.0 - alpha) * ys(last);
                    found(j) = derived;
                }
            }
            // Skip ahead to the last point within delta; ties with the
            // fitted point take its value. "Within delta" is tested on the
            // distance x(i) - x(last) rather than against x(last) + delta,
            // whose rounding would depend on where the data lie.
            last = i;
            for (i = last + 1; i <= n_; ++i) {
                if (x(i) - x(last) > delta_) break;
                if (x(i) == x(last)) {
                    ys(i) = ys(last);
                    found(i) = derived;
                    last = i;
                }
            }
            i = std::max(last + 1, i - 1);
            if (last >= n_) return true;
        }
    }

    // The residuals in res replaced by their sizes: |res(i)|, or 0 when the
    // residual is within the rounding of its own terms, y(i) and the terms
    // of ys(i). Such a residual is the rounding of a fit that passes through
    // its point: where more than half the points are fitted exactly
    // (neighbourhoods that reproduce the data), six times the median
    // absolute residual is then 0 as it is in exact arithmetic, and the
    // points fitted exactly keep weight 1 while the others get 0, instead of
    // weights drawn from rounding. A residual above that rounding is data,
    // however small beside the other values.
    //
    // The terms of a fitted value are at most 1001 times the largest |y|
    // (its weights add up to 1, and their straight-line corrections to at
    // most the x range over the thousandth of it that a slope needs), and
    // those of an interpolated value twice that. A residual above the
    // rounding of that bound is data without further ado; only the others
    // need the sizes of their terms, which are found by fitting again (the
    // same fit) where they are needed, so that the passes over ordinary
    // data cost nothing more.
    void residual_sizes(bool use_rw) {
        double largest = 0.0;
        for (int k = 0; k < n_; ++k) largest = std::max(largest, std::fabs(yv_[k]));
        const double bound = 2002.0 * largest;
        std::fill(terms_.begin(), terms_.end(), -1.0);  // not yet known
        int before = 0;  // the last point at or before i found on its own
        int after = 0;   // the first point at or after i found on its own
        for (int i = 1; i <= n_; ++i) {
            if (found(i) != derived) before = i;
            const double r = res_[i - 1];
            if (!within_rounding(r, std::fabs(y(i)) + bound)) {
                res_[i - 1] = std::fabs(r);
                continue;
            }
            if (after < i) {
                after = i;
                while (after < n_ && found(after) == derived) ++after;
            }
            const double t = derived_terms(i, before, after, use_rw);
            res_[i - 1] = within_rounding(r, std::fabs(y(i)) + t) ? 0.0 : std::fabs(r);
        }
    }

    // The size of the terms of ys(i), with `before` and `after` the points
    // found on their own nearest it (i itself when it is one): a tied point
    // has those of the point it copies, one between two fits the
    // interpolation of theirs plus the size of its own two terms.
    double derived_terms(int i, int before, int after, bool use_rw) {
        if (found(i) != derived) return own_terms(i, use_rw);
        if (x(i) == x(before)) return own_terms(before, use_rw);
        const double alpha = (x(i) - x(before)) / (x(after) - x(before));
        return alpha * own_terms(after, use_rw) + (1.0 - alpha) * own_terms(before, use_rw) +
               std::fabs(alpha * ys(after)) + std::fabs((1.0 - alpha) * ys(before));
    }

    // The size of the terms of the value of a point found on its own.
    double own_terms(int i, bool use_rw) {
        double& t = terms_[static_cast<std::size_t>(i - 1)];
        if (t >= 0.0) return t;
        if (found(i) == 0) return t = std::fabs(y(i));
        scratch_.resize(static_cast<std::size_t>(n_));
        double again = 0.0;
        lowess_local_fit(xv_, yv_, n_, x(i), again, found(i), found(i) + ns_ - 1, scratch_.data(),
                         use_rw, rw_, &t);
        return t;
    }

    const double* xv_;
    const double* yv_;
    int n_;
    int ns_;
    double delta_;
    double* ysv_;
    double* rw_;
    double* res_;
    std::vector<int> found_;
    std::vector<double> terms_;    // of the points found on their own, -1 until known
    std::vector<double> scratch_;  // the local weights of the fits made again
};

}  // namespace

bool lowess_smooth(const double* x, const double* y, int n, double fraction, int nsteps,
                   double delta, double* ys, double* rw, double* res,
                   const std::function<bool()>& stop_requested) {
    for (int i = 1; i < n; ++i) {
        if (x[i - 1] > x[i]) return false;
    }
    if (n < 1) return true;
    // The smooth does not change when x is shifted or scaled, and moves with
    // y. x enters only through differences, formed about the fitted point, so
    // an offset costs nothing; values far from 1 are brought near it by a
    // power of two (exact), so that the sums of squares neither overflow nor
    // vanish.
    const int ex = scaling_exponent(x, n);
    std::vector<double> x_scaled;
    if (ex != 0) {
        x_scaled.assign(x, x + n);
        scale_down(x_scaled.data(), n, ex);
        x = x_scaled.data();
        delta = std::ldexp(delta, -ex);
    }
    // y is smoothed as its distance from a central value of its own (a data
    // value, when the values lie far from 0 for their spread): the local
    // means, the interpolation and the residuals then keep the digits in
    // which the values differ, however large their common part.
    const int ey = scaling_exponent(y, n);
    std::vector<double> yc(y, y + n), scratch(static_cast<std::size_t>(n));
    scale_down(yc.data(), n, ey);
    const double centre = central_value(yc.data(), n, scratch.data());
    for (double& v : yc) v -= centre;

    if (!Smoother(x, yc.data(), n, fraction, delta, ys, rw, res).passes(nsteps, stop_requested)) {
        return false;
    }
    for (int i = 0; i < n; ++i) {
        ys[i] = times_power_of_two(centre + ys[i], ey);
        if (ey != 0) res[i] = std::ldexp(res[i], ey);
    }
    return true;
}

bool lowess_fit(double* x, double* y, double* rw, double* res, double* ys, int n, double fraction,
                int nsteps, const std::function<bool()>& stop_requested) {
    if (n < 1) return true;
    sort_pairs(x, y, n);
    // One percent of the x range, formed on scaled values when the range
    // itself would overflow.
    const int ex = scaling_exponent(x, n);
    const double delta = std::ldexp(0.01 * (std::ldexp(x[n - 1], -ex) - std::ldexp(x[0], -ex)), ex);
    return lowess_smooth(x, y, n, fraction, nsteps, delta, ys, rw, res, stop_requested);
}

void run_lowess(const FitDisplay& display, double* x, double* y, double* rw, double* res,
                double* ys, int n, double fraction, int nsteps) {
    static const Layout stand_by("(' Please stand by . . .', /)");
    static const Layout names("(8X, A12, 4X, A12, 4X, A12)");
    static const Layout smoothed("(42X, 'Smoothed')");
    static const Layout row("(2X, 3F16.6)");

    Screen& screen = display.report.screen();
    screen.write_progress(stand_by);
    if (n < 1) return;
    if (!lowess_fit(x, y, rw, res, ys, n, fraction, nsteps,
                    [&screen] { return screen.interrupted(); })) {
        return;  // stopped by Ctrl-C: no plot, no listing
    }
    show_fit_plot(display, y, ys, x, n, fraction, nsteps, FitKind::lowess);

    if (!display.monitor) return;
    display.report.line(names, {display.x_name, display.y_name, display.y_name}, 2, 0);
    display.report.line(smoothed, {}, 0, 1);
    for (int i = 0; i < n; ++i) display.report.line(row, {x[i], y[i], ys[i]});
}

}  // namespace tavrin
