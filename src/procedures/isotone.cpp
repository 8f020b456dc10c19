// Isotonic regression by pooling adjacent violators: Ayer, Brunk, Ewing,
// Reid and Silverman (1955); Barlow, Bartholomew, Bremner and Brunk,
// "Statistical Inference under Order Restrictions" (1972).
#include "procedures/isotone.h"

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
    // Block k (1-based) keeps its weighted sum in fitted, its total weight in
    // weights and the index of its last case in block_ends.
    auto s = [fitted](int k) -> double& { return fitted[k - 1]; };
    auto t = [weights](int k) -> double& { return weights[k - 1]; };
    auto e = [block_ends](int k) -> double& { return block_ends[k - 1]; };
    auto mean = [&](int k) { return s(k) / t(k); };

    for (int i = 1; i <= n; ++i) {
        s(i) = yv[i - 1] * t(i);
        e(i) = i;
    }
    int m = n;

    // Block `into` absorbs the block after it; the later blocks move down.
    auto absorb_next = [&](int into) {
        s(into) += s(into + 1);
        t(into) += t(into + 1);
        e(into) = e(into + 1);
        for (int k = into + 1; k < m; ++k) {
            s(k) = s(k + 1);
            t(k) = t(k + 1);
            e(k) = e(k + 1);
        }
        --m;
    };

    // The steps of the algorithm; every merge lowers m and every advance
    // raises j, so the walk ends.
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
                step = j < m && mean(j + 1) < mean(j) ? Step::merge_forward : Step::backward_check;
                break;
            case Step::backward_check:
                step = j > 1 && mean(j - 1) > mean(j) ? Step::merge_backward : Step::advance;
                break;
            case Step::advance:
                if (j == m) {
                    step = Step::done;
                } else {
                    ++j;
                    step = Step::advance_checked;
                }
                break;
            case Step::advance_checked:
                if (j == m) {
                    step = Step::done;
                } else {
                    step = mean(j + 1) < mean(j) ? Step::merge_forward : Step::advance;
                }
                break;
            case Step::merge_forward:
                absorb_next(j);
                step =
                    j > 1 && mean(j - 1) > mean(j) ? Step::merge_backward : Step::advance_checked;
                break;
            case Step::merge_backward:
                absorb_next(j - 1);
                --j;
                step = Step::forward_check;
                break;
            case Step::done:
                break;
        }
    }

    // From the last block down, so that no block's sum is overwritten
    // before it is used: the cases of block k all lie at or after k.
    for (int k = m; k >= 1; --k) {
        const double value = mean(k);
        const int first = k == 1 ? 1 : static_cast<int>(e(k - 1)) + 1;
        const int last = static_cast<int>(e(k));
        for (int i = first; i <= last; ++i) fitted[i - 1] = value;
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
    sort_triples(c.x, c.y, c.weights, n);
    for (int i = 0; i < n; ++i) c.saved_weights[i] = c.weights[i];
    // The fit works on the pooled values in the fitted column; y stays as
    // observed for the table and the plot.
    pool_tied_x(c.x, c.y, c.weights, n, c.fitted);
    pool_adjacent_violators(c.fitted, c.weights, n, c.fitted, c.block_ends);
    report_isotonic(display, c.x, c.y, c.saved_weights, c.fitted, n, weight_name);
}

}  // namespace tavrin
