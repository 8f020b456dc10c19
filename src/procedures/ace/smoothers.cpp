// The ACE smoothers: Friedman's super smoother (Friedman 1984, "A variable
// span smoother", Stanford LCS Technical Report 5) over an incrementally
// updated running-lines smoother, with the linear, categorical and monotone
// variants that Breiman and Friedman (1985) use for ACE.
#include "procedures/ace/smoothers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tavrin::ace {

namespace {

// The weighted mean of y over positions [first, last), 0 for no weight.
double weighted_mean(const double* y, const double* w, int first, int last) {
    double sum = 0.0, weight = 0.0;
    for (int i = first; i < last; ++i) {
        sum += w[i] * y[i];
        weight += w[i];
    }
    return weight > 0.0 ? sum / weight : 0.0;
}

// Over every run of equal x, out = the run's weighted mean of v (out may be v).
// A run of one value of positive weight is its own mean (w·v/w is v but for
// rounding); one of no weight gets 0, as every run of no weight.
void means_over_ties(int n, const double* x, const double* w, const double* v, double* out) {
    for (int first = 0; first < n;) {
        int last = first + 1;
        while (last < n && x[last] == x[first]) ++last;
        if (last == first + 1) {
            out[first] = w[first] > 0.0 ? v[first] : 0.0;
            first = last;
            continue;
        }
        double mean = weighted_mean(v, w, first, last);
        for (int i = first; i < last; ++i) out[i] = mean;
        first = last;
    }
}

// 1/v for the few window weights that recur: a window of equal weights
// alternates between two (one point out, one in), so its reciprocals are
// formed once and each update multiplies instead of dividing.
class Reciprocals {
public:
    double of(double v) {
        if (v == value_[0]) return inverse_[0];
        if (v == value_[1]) return inverse_[1];
        value_[1] = value_[0];
        inverse_[1] = inverse_[0];
        value_[0] = v;
        inverse_[0] = 1.0 / v;
        return inverse_[0];
    }

private:
    double value_[2] = {0.0, 0.0};
    double inverse_[2] = {0.0, 0.0};  // 1/0 is never asked for: callers test v > 0
};

// Running weighted sums of a window: total weight, means and the centred sums
// of squares and cross-products, kept up to date as points come and go. Each
// update of a mean is the weighted average of the old mean and the point,
// (F_old·mean ± w·value)/F; the division by F is a multiplication by 1/F,
// which differs from it by a rounding of the last place.
struct WindowSums {
    double weight = 0.0;
    double x_mean = 0.0;
    double y_mean = 0.0;
    double x_variation = 0.0;
    double covariation = 0.0;
    double x_sum = 0.0;  // of slide_unit()
    double y_sum = 0.0;
    Reciprocals reciprocal;

    void add(double x, double y, double w) {
        double before = weight;
        weight += w;
        if (weight > 0.0) {
            const double r = reciprocal.of(weight);
            x_mean = (before * x_mean + w * x) * r;
            y_mean = (before * y_mean + w * y) * r;
        }
        double t = before > 0.0 ? weight * w * reciprocal.of(before) * (x - x_mean) : 0.0;
        x_variation += t * (x - x_mean);
        covariation += t * (y - y_mean);
    }

    // One point out and one in, as remove(x_out, ...) then add(x_in, ...)
    // would make them, while the weight left between them is positive. The
    // mean after both is formed at once, (F·mean − w_out·out + w_in·in)/F'',
    // since the mean in between enters nothing else: one rounding instead of
    // two, and the updates of the sums no longer wait on each other's.
    void slide(double x_out, double y_out, double w_out, double x_in, double y_in, double w_in) {
        const double before = weight;
        const double between = before - w_out;
        if (!(between > 0.0)) {
            remove(x_out, y_out, w_out);
            add(x_in, y_in, w_in);
            return;
        }
        weight = between + w_in;
        const double r_between = reciprocal.of(between);
        const double r_after = reciprocal.of(weight);
        const double t_out = before * w_out * r_between * (x_out - x_mean);
        x_variation -= t_out * (x_out - x_mean);
        covariation -= t_out * (y_out - y_mean);
        x_mean = (before * x_mean + (w_in * x_in - w_out * x_out)) * r_after;
        y_mean = (before * y_mean + (w_in * y_in - w_out * y_out)) * r_after;
        const double t_in = weight * w_in * r_between * (x_in - x_mean);
        x_variation += t_in * (x_in - x_mean);
        covariation += t_in * (y_in - y_mean);
    }

    // slide() for weights that are all 1, with the window's weight F fixed:
    // `factor` = F·1/(F − 1) and `r_after` = 1/F formed once. The means are
    // kept as the window's plain sums of x and y times 1/F, and each sum of
    // squares and products takes the two points' terms as one change: every
    // quantity then waits on a single addition from the point before, not on
    // a chain of products and sums (the means' updates would otherwise
    // decide the pace of the whole pass).
    void slide_unit(double x_out, double y_out, double x_in, double y_in, double factor,
                    double r_after) {
        const double x_before = x_mean, y_before = y_mean;
        x_sum += x_in - x_out;
        y_sum += y_in - y_out;
        x_mean = x_sum * r_after;
        y_mean = y_sum * r_after;
        const double t_out = factor * (x_out - x_before);
        const double t_in = factor * (x_in - x_mean);
        x_variation += t_in * (x_in - x_mean) - t_out * (x_out - x_before);
        covariation += t_in * (y_in - y_mean) - t_out * (y_out - y_before);
    }

    void remove(double x, double y, double w) {
        double before = weight;
        weight -= w;
        if (weight > 0.0) {
            const double r = reciprocal.of(weight);
            double t = before * w * r * (x - x_mean);
            x_variation -= t * (x - x_mean);
            covariation -= t * (y - y_mean);
            x_mean = (before * x_mean - w * x) * r;
            y_mean = (before * y_mean - w * y) * r;
        }
    }
};

}  // namespace

namespace {

// The pass of running_lines; `unit` when every weight is 1, so that the
// window's weight stays fixed once it is full.
template <bool unit>
void running_lines_pass(int n, const double* x, const double* y, const double* w, int h,
                        int length, bool periodic, int periodicity, double variance_floor,
                        double* smo, double* residuals) {
    WindowSums s;
    for (int i = 1; i <= length; ++i) {
        int j = periodic ? i - h - 1 : i;
        double xj = j < 1 ? x[n + j - 1] - 1.0 : x[j - 1];
        if (j < 1) j += n;
        s.add(xj, y[j - 1], w[j - 1]);
        s.x_sum += xj;
        s.y_sum += y[j - 1];
    }
    // With unit weights the window holds `length` points of weight 1: its
    // weight is exactly `length`, before a slide and after it, and the
    // reciprocals and factors of slide() are these (length >= 2 whenever the
    // window moves).
    const double r_after = 1.0 / s.weight;
    const double factor = s.weight * 1.0 * (1.0 / (s.weight - 1.0));
    if (unit) {
        s.x_mean = s.x_sum * r_after;
        s.y_mean = s.y_sum * r_after;
    }
    // Ties: each run of equal x gets its weighted mean of smo as soon as its
    // last value is in (the cross-validation residuals keep the values before).
    int run_start = 0;
    // The smooth at position j from the window's sums, its cross-validation
    // residual, and the mean over the run of ties that j ends.
    auto emit = [&](int j) {
        const bool sloped = s.x_variation > variance_floor;
        const double inverse_variation = sloped ? 1.0 / s.x_variation : 0.0;
        double slope = sloped ? s.covariation * inverse_variation : 0.0;
        double centred = x[j - 1] - s.x_mean;
        smo[j - 1] = slope * centred + s.y_mean;
        if (periodicity > 0) {
            double leverage = unit ? r_after : s.weight > 0.0 ? s.reciprocal.of(s.weight) : 0.0;
            if (sloped) leverage += centred * centred * inverse_variation;
            double d = 1.0 - w[j - 1] * leverage;
            if (d > 0.0) {
                residuals[j - 1] = std::fabs(y[j - 1] - smo[j - 1]) / d;
            } else {
                residuals[j - 1] = j > 1 ? residuals[j - 2] : 0.0;
            }
        }
        const int k = j - 1;
        if (k == n - 1 || x[k + 1] != x[k]) {
            if (run_start < k || (!unit && !(w[k] > 0.0))) {
                const double mean = weighted_mean(smo, w, run_start, k + 1);
                for (int i = run_start; i <= k; ++i) smo[i] = mean;
            }
            run_start = k + 1;
        }
    };
    // Position out leaves the window and position in joins it (1-based).
    auto slide = [&](int out, double x_out, int in, double x_in) {
        if (unit) {
            s.slide_unit(x_out, y[out - 1], x_in, y[in - 1], factor, r_after);
        } else {
            s.slide(x_out, y[out - 1], w[out - 1], x_in, y[in - 1], w[in - 1]);
        }
    };
    if (periodic) {
        // The window wraps around the ends, x shifted by the period 1.
        for (int j = 1; j <= n; ++j) {
            int out = j - h - 1;
            int in = j + h;
            if (out < 1) {
                slide(out + n, x[out + n - 1] - 1.0, in, x[in - 1]);
            } else if (in > n) {
                slide(out, x[out - 1], in - n, x[in - n - 1] + 1.0);
            } else {
                slide(out, x[out - 1], in, x[in - 1]);
            }
            emit(j);
        }
        return;
    }
    // The window stays at the first `length` positions until it can move,
    // moves one position a point, and stays at the last ones.
    int j = 1;
    for (; j <= std::min(h + 1, n); ++j) emit(j);
    for (; j <= n - h; ++j) {
        slide(j - h - 1, x[j - h - 2], j + h, x[j + h - 1]);
        emit(j);
    }
    for (; j <= n; ++j) emit(j);
}

// running_lines, told whether every weight is 1.
void running_lines(int n, const double* x, const double* y, const double* w, double span,
                   int periodicity, double variance_floor, double* smo, double* residuals,
                   bool unit_weights) {
    if (n < 1) return;
    bool periodic = std::abs(periodicity) == 2;
    int h = static_cast<int>(0.5 * span * n + 0.5);
    if (h < 2) h = 2;
    int length = 2 * h + 1;
    if (length > n) {
        // Fewer points than the window: the window is all of them and stays.
        length = n;
        periodic = false;
    }
    if (unit_weights) {
        running_lines_pass<true>(n, x, y, w, h, length, periodic, periodicity, variance_floor,
                                 smo, residuals);
    } else {
        running_lines_pass<false>(n, x, y, w, h, length, periodic, periodicity, variance_floor,
                                  smo, residuals);
    }
}

bool unit_weights(int n, const double* w) {
    return std::all_of(w, w + n, [](double v) { return v == 1.0; });
}

}  // namespace

void running_lines(int n, const double* x, const double* y, const double* w, double span,
                   int periodicity, double variance_floor, double* smo, double* residuals) {
    running_lines(n, x, y, w, span, periodicity, variance_floor, smo, residuals,
                  unit_weights(n, w));
}

void super_smoother(int n, const double* x, const double* y, const double* w, int periodicity,
                    double span, double* smo, Columns scratch) {
    static constexpr double spans[3] = {tweeter_span, midrange_span, woofer_span};
    if (n < 1) return;
    if (x[n - 1] <= x[0]) {
        double mean = weighted_mean(y, w, 0, n);
        for (int j = 0; j < n; ++j) smo[j] = mean;
        return;
    }
    // The scale of x for the variance floor: the interquartile distance, widened
    // until it is positive (x[n] > x[1], so it becomes positive at the latest
    // when it spans all the data).
    int i = n / 4 > 1 ? n / 4 : 1;
    int j = 3 * (n / 4) > i ? 3 * (n / 4) : i;
    double scale = x[j - 1] - x[i - 1];
    while (scale <= 0.0 && (j < n || i > 1)) {
        if (j < n) ++j;
        if (i > 1) --i;
        scale = x[j - 1] - x[i - 1];
    }
    double floor_root = variance_floor_fraction * scale;
    double variance_floor = floor_root * floor_root;

    int p = periodicity;
    if (p == code_periodic && (x[0] < 0.0 || x[n - 1] > 1.0)) p = 1;
    if (p != 1 && p != 2) p = 1;

    // The seven passes share their weights.
    const bool unit = unit_weights(n, w);
    if (span > 0.0) {
        running_lines(n, x, y, w, span, p, variance_floor, smo, scratch(7), unit);
        return;
    }
    for (int t = 1; t <= 3; ++t) {
        running_lines(n, x, y, w, spans[t - 1], p, variance_floor, scratch(2 * t - 1), scratch(7),
                      unit);
        running_lines(n, x, scratch(7), w, midrange_span, -p, variance_floor, scratch(2 * t),
                      nullptr, unit);
    }
    // The span with the smallest smoothed residual at each point.
    double* chosen = scratch(7);
    for (int k = 0; k < n; ++k) {
        double smallest = 1.0e20;
        for (int t = 1; t <= 3; ++t) {
            if (scratch(2 * t)[k] < smallest) {
                smallest = scratch(2 * t)[k];
                chosen[k] = spans[t - 1];
            }
        }
    }
    running_lines(n, x, chosen, w, midrange_span, -p, variance_floor, scratch(2), nullptr, unit);
    // Interpolate between the two trial smooths on either side of the chosen span.
    double* tweeter = scratch(1);
    double* chosen_span = scratch(2);
    double* midrange = scratch(3);
    double* blended = scratch(4);
    double* woofer = scratch(5);
    for (int k = 0; k < n; ++k) {
        if (chosen_span[k] <= tweeter_span) chosen_span[k] = tweeter_span;
        if (chosen_span[k] >= woofer_span) chosen_span[k] = woofer_span;
        double f = chosen_span[k] - midrange_span;
        if (f >= 0.0) {
            f = f / (woofer_span - midrange_span);
            blended[k] = (1.0 - f) * midrange[k] + f * woofer[k];
        } else {
            f = -f / (midrange_span - tweeter_span);
            blended[k] = (1.0 - f) * midrange[k] + f * tweeter[k];
        }
    }
    running_lines(n, x, blended, w, tweeter_span, -p, variance_floor, smo, nullptr, unit);
}

void monotone_fit(double* s, int m) {
    // 1-based positions, as the blocks are described.
    auto at = [s](int i) -> double& { return s[i - 1]; };
    auto run_end = [&](int b) {
        int e = b;
        while (e < m && at(e + 1) == at(b)) ++e;
        return e;
    };
    auto set = [&](int first, int last, double value) {
        for (int i = first; i <= last; ++i) at(i) = value;
    };
    if (m < 1) return;
    int bb = 1;
    int be = run_end(1);
    for (;;) {
        if (be < m && at(be) > at(be + 1)) {
            int br = be + 1;
            int er = run_end(br);
            set(bb, er, (at(bb) * (be - bb + 1) + at(br) * (er - br + 1)) / (er - bb + 1));
            be = er;
        }
        if (bb > 1 && at(bb - 1) > at(bb)) {
            int bl = bb - 1;
            while (bl > 1 && at(bl - 1) == at(bb - 1)) --bl;
            set(bl, be, (at(bb) * (be - bb + 1) + at(bl) * (bb - bl)) / (be - bl + 1));
            bb = bl;
            continue;
        }
        if (be >= m) return;
        bb = be + 1;
        be = run_end(bb);
    }
}

void smooth_by_code(int code, int n, const double* x, const double* y, const double* w, double* smo,
                    Columns scratch, double span) {
    int m = n;
    while (m >= 1 && x[m - 1] >= exclusion_threshold) --m;
    if (m < n) {
        double mean = weighted_mean(y, w, m, n);
        for (int i = m; i < n; ++i) smo[i] = mean;
    }
    if (m < 1) return;

    if (code == code_categorical) {
        means_over_ties(m, x, w, y, smo);
        return;
    }
    if (code == code_linear) {
        // The least-squares slope from sums centred about the weighted mean
        // of x, itself formed about the smallest x (a data value): the raw
        // sums S_xx - S_x²/S_w would lose every digit in which the x values
        // differ once their common part is large, and would leave rounding
        // in place of 0 for a constant x. Centred so, a constant x gives
        // D = 0 exactly (no slope), and any other x a positive D.
        double sw = 0.0, sx = 0.0;
        for (int i = 0; i < m; ++i) {
            sw += w[i];
            sx += w[i] * (x[i] - x[0]);
        }
        if (sw <= 0.0) {
            for (int i = 0; i < m; ++i) smo[i] = 0.0;
            return;
        }
        double mean = sx / sw;  // from x[0]
        double d = 0.0, sxy = 0.0;
        for (int i = 0; i < m; ++i) {
            double centred = (x[i] - x[0]) - mean;
            d += w[i] * centred * centred;
            sxy += w[i] * centred * y[i];
        }
        double slope = d > 0.0 ? sxy / d : 0.0;
        for (int i = 0; i < m; ++i) smo[i] = slope * ((x[i] - x[0]) - mean);
        return;
    }
    super_smoother(m, x, y, w, code, span, smo, scratch);
    if (code == code_monotone) closest_monotone(smo, m, scratch);
}

void closest_monotone(double* smo, int m, Columns scratch) {
    double* up = scratch(1);
    double* down = scratch(2);  // reversed: down[q] holds smo[m - 1 - q]
    for (int q = 0; q < m; ++q) {
        up[q] = smo[q];
        down[m - 1 - q] = smo[q];
    }
    monotone_fit(up, m);
    monotone_fit(down, m);
    double d_up = 0.0, d_down = 0.0;
    for (int q = 0; q < m; ++q) {
        d_up += (smo[q] - up[q]) * (smo[q] - up[q]);
        d_down += (smo[q] - down[m - 1 - q]) * (smo[q] - down[m - 1 - q]);
    }
    for (int q = 0; q < m; ++q) smo[q] = d_up < d_down ? up[q] : down[m - 1 - q];
}

}  // namespace tavrin::ace
