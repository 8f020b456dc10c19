// Isotonic regression by pooling adjacent violators: Ayer, Brunk, Ewing,
// Reid and Silverman (1955); Barlow, Bartholomew, Bremner and Brunk,
// "Statistical Inference under Order Restrictions" (1972).
#include "procedures/isotone.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "numeric/central_value.h"
#include "numeric/scaling.h"
#include "numeric/sort.h"
#include "output/layout.h"

namespace tavrin {

void pool_tied_x(const double* x, const double* y, const double* weights, int n, double* pooled) {
    int start = 0;
    while (start < n) {
        int end = start + 1;
        while (end < n && x[end] == x[start]) ++end;
        if (end - start == 1) {
            // A single case keeps its value exactly.
            pooled[start] = y[start];
        } else {
            double sum = 0.0;
            double total = 0.0;
            for (int i = start; i < end; ++i) {
                sum += weights[i] * y[i];
                total += weights[i];
            }
            for (int i = start; i < end; ++i) pooled[i] = sum / total;
        }
        start = end;
    }
}

void pool_adjacent_violators(const double* yv, double* weights, int n, double* fitted,
                             double* block_ends) {
    if (n < 1) return;
    // Blocks are runs of cases [b, l] (1-based) named by their first case b:
    // the weighted sum in fitted at b, the total weight in weights at b, and
    // both ends in block_ends (l at b, b at l). The next block starts after l
    // and the previous one is found from the end before b, so a merge moves
    // nothing and the walk stays linear.
    auto s = [fitted](int b) -> double& { return fitted[b - 1]; };
    auto t = [weights](int b) -> double& { return weights[b - 1]; };
    auto e = [block_ends](int i) -> double& { return block_ends[i - 1]; };
    auto next = [&](int b) { return static_cast<int>(e(b)) + 1; };  // n + 1 after the last
    auto previous = [&](int b) { return static_cast<int>(e(b - 1)); };
    auto mean = [&](int b) { return s(b) / t(b); };

    for (int i = 1; i <= n; ++i) {
        s(i) = yv[i - 1] * t(i);
        e(i) = i;
    }

    // Block `into` absorbs the block after it.
    auto absorb_next = [&](int into) {
        const int b = next(into);
        const int last = static_cast<int>(e(b));
        s(into) += s(b);
        t(into) += t(b);
        e(into) = last;
        e(last) = into;
    };

    // The steps of the algorithm; every merge removes a block and every
    // advance moves j to a later one, so the walk ends.
    enum class Step {
        forward_check,
        backward_check,
        advance,
        advance_checked,
        merge_forward,
        merge_backward,
        done
    };
    int j = 1;
    Step step = Step::forward_check;
    while (step != Step::done) {
        switch (step) {
            case Step::forward_check:
                step = next(j) <= n && mean(next(j)) < mean(j) ? Step::merge_forward
                                                               : Step::backward_check;
                break;
            case Step::backward_check:
                step = j > 1 && mean(previous(j)) > mean(j) ? Step::merge_backward : Step::advance;
                break;
            case Step::advance:
                if (next(j) > n) {
                    step = Step::done;
                } else {
                    j = next(j);
                    step = Step::advance_checked;
                }
                break;
            case Step::advance_checked:
                if (next(j) > n) {
                    step = Step::done;
                } else {
                    step = mean(next(j)) < mean(j) ? Step::merge_forward : Step::advance;
                }
                break;
            case Step::merge_forward:
                absorb_next(j);
                step = j > 1 && mean(previous(j)) > mean(j) ? Step::merge_backward
                                                            : Step::advance_checked;
                break;
            case Step::merge_backward:
                j = previous(j);
                absorb_next(j);
                step = Step::forward_check;
                break;
            case Step::done:
                break;
        }
    }

    // Each block's sum sits at its own first case: its mean is taken before
    // its cases are filled.
    for (int b = 1; b <= n;) {
        const double value = mean(b);
        const int last = static_cast<int>(e(b));
        for (int i = b; i <= last; ++i) fitted[i - 1] = value;
        b = last + 1;
    }
}

void report_isotonic(const FitDisplay& display, const double* x, const double* y,
                     const double* saved_weights, const double* fitted, int n,
                     std::string_view weight_name) {
    static const Layout heading(
        "('               X                 Y           Y-isotonized         weight')");
    static const Layout names("(1X, 8X, A12, 6X, A12, 25X, A12)");
    static const Layout row("(1X, 4F18.6)");
    if (display.monitor) {
        display.report.line(heading, {}, 1, 0);
        display.report.line(names, {display.x_name, display.y_name, weight_name}, 0, 1);
        for (int i = 0; i < n; ++i) {
            display.report.line(row, {x[i], y[i], fitted[i], saved_weights[i]});
        }
    }
    show_fit_plot(display, y, fitted, x, n, 0.0, 0, FitKind::isotone);
}

void isotonic_regression(const FitDisplay& display, const IsotoneColumns& c, int n,
                         std::string_view weight_name) {
    fit_isotonic(c, n);
    report_isotonic(display, c.x, c.y, c.saved_weights, c.fitted, n, weight_name);
}

void fit_isotonic(const IsotoneColumns& c, int n) {
    sort_triples(c.x, c.y, c.weights, n);
    for (int i = 0; i < n; ++i) c.saved_weights[i] = c.weights[i];
    if (n < 1) return;
    // The fit moves with y and does not change when the weights are scaled.
    // It works on y as its distance from a central value of its own (a data
    // value, when the values lie far from 0 for their spread), so that the
    // block sums keep the digits in which the values differ however large
    // their common part, and on y and the weights brought near 1 by powers of
    // two (exact) when they lie so far from it that the sums could overflow
    // or vanish.
    const int ey = scaling_exponent(c.y, n);
    for (int i = 0; i < n; ++i) c.fitted[i] = times_power_of_two(c.y[i], -ey);
    const double centre = central_value(c.fitted, n, c.block_ends);  // scratch until the fit
    for (int i = 0; i < n; ++i) c.fitted[i] -= centre;
    scale_down(c.weights, n, scaling_exponent(c.weights, n));
    // Weights more than the whole range of the reals apart: the smallest
    // would vanish beside the largest and leave blocks of no weight (0/0).
    // They stay at the smallest normal weight, which is as nothing beside
    // the largest and keeps the mean of a block of them.
    for (int i = 0; i < n; ++i) {
        if (!(c.weights[i] >= std::numeric_limits<double>::min())) {
            c.weights[i] = std::numeric_limits<double>::min();
        }
    }
    // The fit works on the pooled values in the fitted column; y stays as
    // observed for the table and the plot.
    pool_tied_x(c.x, c.fitted, c.weights, n, c.fitted);
    pool_adjacent_violators(c.fitted, c.weights, n, c.fitted, c.block_ends);
    for (int i = 0; i < n; ++i) {
        c.fitted[i] = times_power_of_two(centre + c.fitted[i], ey);
    }
}

}  // namespace tavrin
