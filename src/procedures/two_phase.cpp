// Continuous two-phase regression after Hudson (1966): every split of the
// x-sorted cases into a left and a right group is tried, the join is put
// where the two separate lines meet or, when they meet outside the gap
// between the groups, at the better edge of the gap, and the best join is
// refitted in closed form. ZERO refits with one segment held flat.
//
// The arithmetic is done on the values u and v of each variable's axis
// (centred on a data value, scaled by a power of two to unit size), and the
// group sums come from updating passes over the cases from each end, so that
// no sum is ever found as the difference of two larger ones. The join
// coefficients are used in forms that hold only differences from the join
// (c - mean of a group), in which the terms of the published forms that
// cancel have been cancelled by hand.
#include "procedures/two_phase.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "numeric/probability.h"
#include "numeric/rounding.h"
#include "numeric/scaling.h"
#include "numeric/sort.h"
#include "procedures/pair_sums.h"

namespace tavrin {

namespace {

// What a join that cannot be fitted is worth: it never beats a record.
constexpr double no_fit = -1E38;

// A statistic that cannot be computed is shown as 0 with P value 1; the
// probability functions are called only inside their domain.
struct Test {
    double statistic = 0.0;
    double p = 1.0;
};

// `statistic` with P(F(d1, d2) > f).
Test f_test(double statistic, double f, double d1, double d2) {
    double p = 1.0;
    if (!(d2 > 0.0) || !std::isfinite(f) || f < 0.0 || !std::isfinite(statistic) ||
        f_upper_tail(f, d1, d2, p) != BetaStatus::ok) {
        return Test{};
    }
    return Test{statistic, p};
}

// The square root of ms times a factor. An exact fit (ms = 0) has standard
// errors 0; without degrees of freedom ms is infinite, and so are they: the
// report shows them as a value too large for its field.
double standard_error(double ms, double factor) {
    if (!(ms > 0.0)) return 0.0;
    const double v = ms * factor;
    return std::isnan(v) ? std::numeric_limits<double>::infinity() : std::sqrt(v);
}

// A slope Sxy/Sxx is 0 when it lies within the rounding of its terms: those
// of Sxy, the products of the deviations, whose magnitudes add up to at most
// sqrt(Sxx Syy). So the slope counts as 0 when the group's correlation is
// within rounding of 0.
bool zero_slope(const GroupSums& g) {
    return within_rounding(g.sxy, std::sqrt(g.sxx) * std::sqrt(g.syy));
}

// The statistics of the groups on either side of one split, in the units u
// and v of the axes.
struct Split {
    GroupSums left;
    GroupSums right;
    double n1 = 0.0;
    double n2 = 0.0;
    double b1 = 0.0;  // separate slopes (2PHASE); b1 is ZERO's one slope
    double b2 = 0.0;
    double x_star = 0.0;
};

// The best join found so far.
struct Record {
    bool found = false;
    bool interrupted = false;  // Ctrl-C stopped the search: nothing is reported
    int side = 0;              // 0: a case at c lies on the left segment; 1: on the right
    double best = 0.0;
    double c = 0.0;
    Split split;
    // No fit can explain more than the sum of squares there is to explain
    // (to within its rounding): a value above it is the rounding of a nearly
    // singular join (two cases a hair apart in x), not an improvement.
    double ceiling = 0.0;

    // Two candidates that are equal in exact arithmetic (the same fit reached
    // from two splits when the join falls on a data x) differ by their
    // rounding: a candidate replaces the record only when it is larger
    // beyond that, so that of equal candidates the first met is kept.
    static bool beats(double value, double other) {
        return value > other && !equal_within_rounding(value, other);
    }

    void offer(double value, double at, int at_side, const Split& s) {
        if (!beats(value, best) || beats(value, ceiling)) return;
        found = true;
        best = value;
        c = at;
        side = at_side;
        split = s;
    }
};

// The joins a split offers: the intersection x* when it lies in the gap
// [u(i), u(i+1)], otherwise both edges, the left one first. Returns the
// change point shown in the MONITOR table and its value.
struct Shown {
    double c = 0.0;
    double value = 0.0;
};

template <typename JoinValue>
Shown offer_joins(double ui, double ui1, const Split& s, JoinValue fit, Record& record) {
    if (ui <= s.x_star && s.x_star <= ui1) {
        double d = fit(s.x_star);
        record.offer(d, s.x_star, 0, s);
        return {s.x_star, d};
    }
    double d1 = fit(ui);
    record.offer(d1, ui, 0, s);
    double d2 = fit(ui1);
    record.offer(d2, ui1, 1, s);
    return Record::beats(d2, d1) ? Shown{ui1, d2} : Shown{ui, d1};
}

// An intersection equal to an edge of the gap within their rounding is put
// on the edge: the join then falls on that data x exactly, whatever the
// rounding, and the split keeps it as the intersection.
double snap_to_edge(double x_star, double ui, double ui1) {
    if (equal_within_rounding(x_star, ui)) return ui;
    if (equal_within_rounding(x_star, ui1)) return ui1;
    return x_star;
}

// The progress line, overwritten as the steps go on (about once a second,
// and at the last step), on the screen only and only where someone watches
// it: in a transcript the steps would make one line of thousands of
// characters.
void progress(const TwoPhaseOutput& out, int i, int n) {
    static const Layout first("(' Step', I4, ' of', I4, '.   Please stand by...')");
    static const Layout later("('+Step', I4, ' of', I4, '.   Please stand by...')");
    // Counts of five digits and more (a larger work area) in fields that
    // hold them, rather than as asterisks.
    static const Layout first_wide("(' Step', I10, ' of', I10, '.   Please stand by...')");
    static const Layout later_wide("('+Step', I10, ' of', I10, '.   Please stand by...')");
    if (out.monitor) return;
    const bool wide = n - 3 > 9999;
    const Layout& layout = i == 2 ? (wide ? first_wide : first) : (wide ? later_wide : later);
    out.report.screen().write_progress(layout, {i - 1, n - 3}, i == n - 2);
}

void monitor_heading(const TwoPhaseOutput& out) {
    static const Layout heading("(T9, 'X[I]', T24, 'X[I+1]', T37, 'change pt', T54, 'delta SS')");
    if (out.monitor) out.report.line(heading, {});
}

void monitor_row(const TwoPhaseOutput& out, double xi, double xi1, double c, double value) {
    static const Layout row("(1X, 4G16.8)");
    if (out.monitor) out.report.line(row, {xi, xi1, c, value});
}

// The cases in the units of the axes, with the sums of every right group
// (cases i..n), found by an updating pass from the right. Of those sums
// only every block-th is kept; the others of a block are found again from
// the next one kept, by the same updates in the same order, when the
// splits reach the block: the same sums, for the memory of a few thousand
// groups instead of one for each case (48 MB at a million cases).
struct Frame {
    static constexpr int block = 4096;
    std::vector<double> u, v;
    int n;
    std::vector<GroupSums> kept;  // kept[k]: the cases from k·block on (0-based)

    Frame(const double* x, const double* y, int cases, const TwoPhaseTotals& t)
        : u(static_cast<std::size_t>(cases)),
          v(static_cast<std::size_t>(cases)),
          n(cases),
          kept(static_cast<std::size_t>(cases / block + 1)) {
        axis_values(x, n, t.x_axis, u.data());
        axis_values(y, n, t.y_axis, v.data());
        GroupSums g;
        for (int i = n - 1; i >= 0; --i) {
            accumulate_case(u[i], v[i], g);
            if (i % block == 0) kept[static_cast<std::size_t>(i / block)] = g;
        }
    }
    // The sums of the cases from i on (0-based).
    const GroupSums& right(int i) const {
        const int k = i / block;
        if (k != loaded_) {
            const int end = std::min(n, (k + 1) * block);
            GroupSums g = end < n ? kept[static_cast<std::size_t>(k + 1)] : GroupSums{};
            in_block_.resize(block);
            for (int j = end - 1; j >= k * block; --j) {
                accumulate_case(u[j], v[j], g);
                in_block_[static_cast<std::size_t>(j - k * block)] = g;
            }
            loaded_ = k;
        }
        return in_block_[static_cast<std::size_t>(i - k * block)];
    }
    double raw_x(double value, const TwoPhaseTotals& t) const {
        return t.x_axis.origin + std::ldexp(value, t.x_axis.exponent());
    }

private:
    mutable std::vector<GroupSums> in_block_;  // the sums of the block last reached
    mutable int loaded_ = -1;
};

// The split loop of 2PHASE and ZERO: for i = 2..n-2 the progress line, case i
// added to the left group, the split skipped inside a run of tied x, the
// right group from the pass from the right; `examine` offers the split's
// joins to the record and writes its MONITOR row. Ctrl-C stops the search
// at the next step.
template <typename Examine>
Record search_splits(const TwoPhaseOutput& out, const double* x, const Frame& f, int n,
                     double ceiling, Examine examine) {
    Record record;
    record.ceiling = ceiling;
    Split s;
    accumulate_case(f.u[0], f.v[0], s.left);
    monitor_heading(out);
    for (int i = 2; i <= n - 2; ++i) {
        if (out.report.screen().interrupted()) {
            record.interrupted = true;
            return record;
        }
        progress(out, i, n);
        accumulate_case(f.u[i - 1], f.v[i - 1], s.left);
        if (x[i] == x[i - 1]) continue;
        s.right = f.right(i);
        s.n1 = s.left.count;
        s.n2 = s.right.count;
        examine(i, s, record);
    }
    return record;
}

// The sum of squares of the residuals of the fitted segments, taken from
// the cases themselves: near an exact fit it keeps the digits that the
// difference of the line's residual sum of squares and the improvement
// loses. The fit is exact, and the sum 0, when every residual is within the
// rounding of its own terms (the value and the fitted line there, alpha,
// beta·u and beta·c); otherwise every residual counts as it is.
double residual_ss(const Frame& f, int n, int left_cases, double alpha, double c, double beta1,
                   double beta2) {
    double rss = 0.0;
    bool exact = true;
    for (int i = 0; i < n; ++i) {
        const double beta = i < left_cases ? beta1 : beta2;
        const double r = f.v[i] - (alpha + beta * (f.u[i] - c));
        rss += r * r;
        exact =
            exact && within_rounding(r, std::fabs(f.v[i]) + std::fabs(alpha) +
                                            std::fabs(beta) * (std::fabs(f.u[i]) + std::fabs(c)));
    }
    return exact ? 0.0 : rss;
}

void message(const TwoPhaseOutput& out, const Layout& layout, const Items& items = {}) {
    out.report.line(layout, items);
}

// Data that no line can be fitted to: the command ends without its result.
void give_up(const TwoPhaseOutput& out, const Layout& layout, const Items& items = {}) {
    out.report.screen().begin_failure();
    message(out, layout, items);
}

const Layout& takes_one_value() {
    static const Layout layout("(1X, A12, ' takes on only 1 value.')");
    return layout;
}

const Layout& no_improvement() {
    static const Layout layout("(' There was no improvement over a linear model.')");
    return layout;
}

// The exponent that brings the largest finite magnitude of d to [1, 2), or
// 0 when all are 0 (a value that is not finite makes every sum so, and the
// fit stops at its first test whatever the units).
int unit_size_exponent(const double* d, int n) {
    const double largest = largest_finite_magnitude(d, n);
    return largest > 0.0 ? std::ilogb(largest) : 0;
}

// The axis of n raw values with the given origin (a data value).
TwoPhaseAxis make_axis(const double* raw, int n, double origin, std::vector<double>& work) {
    TwoPhaseAxis axis;
    axis.origin = origin;
    // Raw values near the ends of the range of doubles are brought near 1
    // first, so that their differences cannot overflow.
    axis.data_exponent = scaling_exponent(raw, n);
    work.resize(static_cast<std::size_t>(n));
    axis_values(raw, n, axis, work.data());
    axis.unit_exponent = unit_size_exponent(work.data(), n);
    return axis;
}

// The middle value of n values (the lower one of the two middle ones).
double middle_value(const double* values, int n, std::vector<double>& work) {
    work.assign(values, values + n);
    auto middle = work.begin() + (n - 1) / 2;
    std::nth_element(work.begin(), middle, work.end());
    return *middle;
}

double join_improvement(double c, const Split& s, double n, double sxx) {
    // With w = n1 n2 / n and d_k = mean_k - c, the published D / Sxx is
    // c^2 R + P - 2cQ = w (S2 d1^2 + S1 d2^2) + S1 S2, and E (b1 - b2), with
    // E = P - (x* + c) Q + c x* R, is
    //   w [S2 d1 (y1 - line2(mean1)) + S1 d2 (line1(mean2) - y2)] + S1 S2 (b1 - b2),
    // where line_k is group k's separate line: no term grows with the
    // distance of the data from 0, and x* is not needed.
    const GroupSums& l = s.left;
    const GroupSums& r = s.right;
    const double w = s.n1 * s.n2 / n;
    const double d1 = l.mean_x - c, d2 = r.mean_x - c;
    const double s1 = l.sxx, s2 = r.sxx;
    const double k = w * (s2 * d1 * d1 + s1 * d2 * d2) + s1 * s2;
    const double dy = l.mean_y - r.mean_y;
    const double dm = l.mean_x - r.mean_x;
    const double e =
        w * (s2 * d1 * (dy - s.b2 * dm) + s1 * d2 * (dy - s.b1 * dm)) + s1 * s2 * (s.b1 - s.b2);
    if (!(k > 0.0)) return no_fit;
    const double value = e * e / (k * sxx);
    return std::isfinite(value) ? value : no_fit;
}

double zero_join_fit(double c, const GroupSums& sloped, const GroupSums& flat, double b, double w) {
    // D = w d^2 + S and E b = w d (mean y of the sloped group - that of the
    // flat one) + S b, with d = mean - c of the sloped group.
    const double d = sloped.mean_x - c;
    const double k = w * d * d + sloped.sxx;
    const double e = w * d * (sloped.mean_y - flat.mean_y) + sloped.sxx * b;
    if (!(k > 0.0)) return no_fit;
    const double value = e * e / k;
    return std::isfinite(value) ? value : no_fit;
}

// The model lines. A sloped segment shows alpha + beta * (X - c), a flat one
// alpha alone.
struct Segment {
    double slope = 0.0;
    bool flat = false;
};

enum class Fit { two_phase, zero_right, zero_left };

void write_model(ReportWriter& report, Fit fit, int side, double alpha, double c,
                 const Segment& left, const Segment& right) {
    static const Layout sloped_first_le(
        "(1X, 'Y = ', G12.4, ' + ', G12.4, ' * (X - ', G12.4, '),  X <= ', G12.4)");
    static const Layout sloped_first_lt(
        "(1X, 'Y = ', G12.4, ' + ', G12.4, ' * (X - ', G12.4, '),  X <  ', G12.4)");
    static const Layout sloped_second_gt(
        "(1X, '    ', G12.4, ' + ', G12.4, ' * (X - ', G12.4, '),  X >  ', G12.4)");
    static const Layout sloped_second_ge(
        "(1X, '    ', G12.4, ' + ', G12.4, ' * (X - ', G12.4, '),  X >= ', G12.4)");
    static const Layout flat_first_lt("(1X, 'Y = ', G12.4, 36X, ',  X <  ', G12.4)");
    static const Layout flat_first_le("(1X, 'Y = ', G12.4, 36X, ',  X <= ', G12.4)");
    static const Layout flat_second_gt("(1X, '    ', G12.4, 36X, ',  X >  ', G12.4)");
    static const Layout flat_second_ge("(1X, '    ', G12.4, 36X, ',  X >= ', G12.4)");
    const Layout* first = nullptr;
    const Layout* second = nullptr;
    switch (fit) {
        case Fit::two_phase:
            first = side == 0 ? &sloped_first_le : &sloped_first_lt;
            second = side == 0 ? &sloped_second_gt : &sloped_second_ge;
            break;
        case Fit::zero_right:
            first = side == 0 ? &sloped_first_le : &sloped_first_lt;
            second = side == 0 ? &flat_second_gt : &flat_second_ge;
            break;
        case Fit::zero_left:
            first = side == 0 ? &flat_first_lt : &flat_first_le;
            second = side == 0 ? &sloped_second_ge : &sloped_second_gt;
            break;
    }
    auto items = [&](const Segment& s) {
        return s.flat ? Items{alpha, c} : Items{alpha, s.slope, c, c};
    };
    report.line(*first, items(left));
    report.line(*second, items(right));
}

struct Parameter {
    const Layout* row;
    double estimate;
    double standard_error;
};

// The report after the MONITOR table: names, model, residuals, parameters.
void write_fit(ReportWriter& report, const TwoPhaseNames& names, Fit fit, int side, double alpha,
               double c, const Segment& left, const Segment& right, double rss, int df, double ms,
               std::initializer_list<Parameter> parameters) {
    static const Layout names_line("(1X, 'Y = ', A12, ';    X = ', A12)");
    static const Layout residual(
        "(' Residual SS =', G12.4, ',   df =', I4, ',    Residual MS =', G12.4)");
    static const Layout heading("(' Parameter          Estimate     Standard Error')");
    report.line(names_line, {names.y, names.x}, 1, 1);
    write_model(report, fit, side, alpha, c, left, right);
    report.line(residual, {rss, df, ms}, 1, 0);
    report.line(heading, {}, 1, 1);
    for (const Parameter& p : parameters) report.line(*p.row, {p.estimate, p.standard_error});
}

// The plot of the data and the two segments: after the pause when the
// report goes to the screen only and the host has graphics; saved as a file,
// without a pause, when the report goes to a file.
void plot(const TwoPhaseOutput& out, const double* x, const double* y, int n,
          const TwoPhaseNames& names, double alpha, double c, const Segment& left,
          const Segment& right, TwoPhaseFit fit) {
    const double intercept1 = alpha - left.slope * c;
    const double intercept2 = alpha - right.slope * c;
    if (out.graphics && out.report.output_is_screen()) {
        graphics_pause(out.report);
        plot_two_phase_graphics(*out.graphics, y, x, n, names.x, names.y, intercept1, left.slope,
                                intercept2, right.slope, c);
    } else if (out.plot_files) {
        save_two_phase_plot(*out.plot_files, y, x, n, names.x, names.y, intercept1, left.slope,
                            intercept2, right.slope, c, fit);
    }
}

const Layout& change_value_row() {
    static const Layout layout("(' Change value', F15.4, F17.4)");
    return layout;
}

const Layout& change_point_row() {
    static const Layout layout("(' Change point', F15.4, F17.4)");
    return layout;
}

}  // namespace

void axis_values(const double* raw, int n, const TwoPhaseAxis& axis, double* u) {
    std::copy(raw, raw + n, u);
    scale_down(u, n, axis.data_exponent);
    const double o = std::ldexp(axis.origin, -axis.data_exponent);
    for (int i = 0; i < n; ++i) u[i] -= o;
    scale_down(u, n, axis.unit_exponent);
}

void accumulate_case(double x, double y, GroupSums& g) {
    g.count += 1;
    if (g.count == 1) {
        g.mean_x = x;
        g.mean_y = y;
        g.sxx = g.syy = g.sxy = 0.0;
        return;
    }
    const double m = g.count;
    const double dx = (x - g.mean_x) / m;
    const double dy = (y - g.mean_y) / m;
    g.mean_x += dx;
    g.mean_y += dy;
    g.sxx += m * (m - 1) * dx * dx;
    g.syy += m * (m - 1) * dy * dy;
    g.sxy += m * (m - 1) * dx * dy;
}

void TwoPhaseData::keep(const double* sorted_x, const double* sorted_y, int cases,
                        const TwoPhaseTotals& kept_totals, const TwoPhaseNames& names) {
    n = cases;
    x.assign(sorted_x, sorted_x + n);
    y.assign(sorted_y, sorted_y + n);
    totals = kept_totals;
    y_name = names.y;
    x_name = names.x;
}

bool fit_two_phase(const TwoPhaseOutput& out, double* xs, double* ys, int n,
                   const TwoPhaseNames& names, TwoPhaseTotals& t) {
    static const Layout too_few("(' Fewer than 4 observations.')");
    static const Layout two_values("(1X, A12, ' takes on only 2 distinct values.')");
    static const Layout linear("(' Relation is within tolerance of linear.')");
    static const Layout equal_slopes(
        "(' Unconstrained slopes are equal when the first group contains', I4, "
        "' observations.')");
    static const Layout slope_b0("(' Slope B0    ', F15.4, F17.4)");
    static const Layout slope_b1("(' Slope B1    ', F15.4, F17.4)");
    static const Layout equal_test(
        "(' H0: Equal slopes', 5X, 'U =', F9.3, '   (P value =', F6.4, ')')");
    static const Layout b0_test(
        "(' H0:    B0 = 0   ', 5X, 't =', F9.3, '   (P value =', F6.4, ')')");
    static const Layout b1_test(
        "(' H0:    B1 = 0   ', 5X, 't =', F9.3, '   (P value =', F6.4, ')')");

    if (n < 4) {
        give_up(out, too_few);
        return false;
    }
    sort_pairs(xs, ys, n);
    auto x = [xs](int i) { return xs[i - 1]; };  // 1-based, as the algorithm is written
    // One value, two values and a constant y as far as the rounding of the
    // values can tell (values a unit of their last place apart are one).
    if (without_spread(xs, n)) {
        give_up(out, takes_one_value(), {names.x});
        return false;
    }
    if (two_values_without_spread(xs, n)) {
        give_up(out, two_values, {names.x});
        return false;
    }
    if (without_spread(ys, n)) {
        give_up(out, takes_one_value(), {names.y});
        return false;
    }

    // The axes, from the middle value of each variable.
    t = TwoPhaseTotals{};
    std::vector<double> work;
    t.x_axis = make_axis(xs, n, xs[(n - 1) / 2], work);
    t.y_axis = make_axis(ys, n, middle_value(ys, n, work), work);
    const Frame f(xs, ys, n, t);
    t.n = n;
    for (int i = 0; i < n; ++i) {
        t.mean_x += f.u[i];
        t.mean_y += f.v[i];
    }
    t.mean_x /= t.n;
    t.mean_y /= t.n;
    for (int i = 0; i < n; ++i) {
        const double dx = f.u[i] - t.mean_x, dy = f.v[i] - t.mean_y;
        t.sxx += dx * dx;
        t.syy += dy * dy;
        t.sxy += dx * dy;
    }
    const double rss_line = t.syy - t.sxy * t.sxy / t.sxx;
    // The procedure's own criterion for data too nearly on a line to need a
    // change point; 1E-6 is far above the rounding of 1 - r^2 (a few n*eps).
    if (!(rss_line / t.syy > 0.000001)) {
        message(out, linear);
        return false;
    }

    Record record = search_splits(out, xs, f, n, rss_line, [&](int i, Split& s, Record& best) {
        // A group without spread in x has no line.
        if (x(i) == x(1) || x(n) == x(i + 1) || !(s.left.sxx > 0.0) || !(s.right.sxx > 0.0)) {
            return;
        }
        s.b1 = s.left.sxy / s.left.sxx;
        s.b2 = s.right.sxy / s.right.sxx;
        // Slopes equal within their rounding are equal.
        const double db = s.b1 - s.b2;
        if (equal_within_rounding(s.b1, s.b2)) {
            out.report.line(equal_slopes, {i}, 0, 1);
            return;
        }
        // Where the lines meet, from their difference at the middle of the
        // gap.
        const double ui = f.u[i - 1], ui1 = f.u[i];
        const double p = 0.5 * (ui + ui1);
        const double h = s.left.mean_y + s.b1 * (p - s.left.mean_x) -
                         (s.right.mean_y + s.b2 * (p - s.right.mean_x));
        s.x_star = snap_to_edge(p - h / db, ui, ui1);
        Shown shown = offer_joins(
            ui, ui1, s, [&](double c) { return join_improvement(c, s, t.n, t.sxx); }, best);
        monitor_row(out, x(i), x(i + 1), f.raw_x(shown.c, t),
                    std::ldexp(shown.value, 2 * t.y_axis.exponent()));
    });
    if (record.interrupted) return false;
    if (!record.found) {
        message(out, no_improvement());
        return false;
    }

    // The least-squares fit of the continuous model at the recorded split
    // and join, in closed form. With d_k = mean_k - c, u = n1 n2 and
    // K = u (d1^2 S2 + d2^2 S1) + n S1 S2 (the determinant of the published
    // M, over n), the published T and M combine into
    //   beta1 = [S1 b1 (d2^2 u + n S2) + d1 u S2 (y1 - line2(c))] / K,
    //   beta2 = [S2 b2 (d1^2 u + n S1) + d2 u S1 (y2 - line1(c))] / K,
    // in which the terms in u^2 and x* have cancelled.
    const Split& r = record.split;
    const double c = record.c;
    const double n1 = r.n1, n2 = r.n2, s1 = r.left.sxx, s2 = r.right.sxx;
    const double d1 = r.left.mean_x - c, d2 = r.right.mean_x - c, u = n1 * n2;
    const double k = u * (d1 * d1 * s2 + d2 * d2 * s1) + t.n * s1 * s2;
    const double dy = r.left.mean_y - r.right.mean_y;
    // With the join where the separate lines meet, these are the separate
    // slopes, and are taken as they are.
    const bool at_intersection = c == r.x_star;
    const double beta1 =
        at_intersection
            ? r.b1
            : (s1 * r.b1 * (d2 * d2 * u + t.n * s2) + d1 * u * s2 * (dy + r.b2 * d2)) / k;
    const double beta2 =
        at_intersection
            ? r.b2
            : (s2 * r.b2 * (d1 * d1 * u + t.n * s1) + d2 * u * s1 * (r.b1 * d1 - dy)) / k;
    const double alpha = t.mean_y - (n1 * beta1 * d1 + n2 * beta2 * d2) / t.n;
    // A join so nearly singular that its line cannot be computed is no fit.
    if (!std::isfinite(beta1) || !std::isfinite(beta2) || !std::isfinite(alpha)) {
        message(out, no_improvement());
        return false;
    }

    const double rss = residual_ss(f, n, static_cast<int>(n1), alpha, c, beta1, beta2);
    const int df = n - 4;
    const double ms = df > 0 ? rss / df : std::numeric_limits<double>::infinity();
    const double db = beta1 - beta2;
    // The standard errors are those of the covariance matrix MS (J'J)^-1, J
    // the derivatives of the fitted values in (alpha, beta1, beta2, c); the
    // model is the pair of separate lines reparametrised, so by the delta
    // method from their independent means and slopes:
    const double se_alpha = standard_error(
        ms, (beta2 * beta2 * (1 / n1 + d1 * d1 / s1) + beta1 * beta1 * (1 / n2 + d2 * d2 / s2)) /
                (db * db));
    const double se_beta1 = standard_error(ms, 1 / s1);
    const double se_beta2 = standard_error(ms, 1 / s2);
    const double se_c =
        standard_error(ms, (d1 * d1 / s1 + d2 * d2 / s2 + 1 / n1 + 1 / n2) / (db * db));
    Test equal;
    if (ms > 0.0 && std::isfinite(ms)) {
        const double u_statistic = record.best / ms;
        equal = f_test(u_statistic, u_statistic, 3, df);
    }
    auto slope_test = [&](double beta, double sxx) {
        if (!(rss > 0.0) || df <= 0) return Test{};
        const double t_squared = df * beta * beta * sxx / rss;
        // A two-sided t test through the F distribution with 1 and df degrees of freedom.
        return f_test(std::copysign(std::sqrt(t_squared), beta), t_squared, 1, df);
    };
    const Test t0 = slope_test(beta1, s1);
    const Test t1 = slope_test(beta2, s2);

    // Back to the units of the data.
    const int ex = t.x_axis.exponent(), ey = t.y_axis.exponent();
    const Segment left{std::ldexp(beta1, ey - ex), false}, right{std::ldexp(beta2, ey - ex), false};
    const double change_value = t.y_axis.origin + std::ldexp(alpha, ey);
    const double change_point = f.raw_x(c, t);
    write_fit(out.report, names, Fit::two_phase, record.side, change_value, change_point, left,
              right, std::ldexp(rss, 2 * ey), df, std::ldexp(ms, 2 * ey),
              {{&change_value_row(), change_value, std::ldexp(se_alpha, ey)},
               {&slope_b0, left.slope, std::ldexp(se_beta1, ey - ex)},
               {&slope_b1, right.slope, std::ldexp(se_beta2, ey - ex)},
               {&change_point_row(), change_point, std::ldexp(se_c, ex)}});
    out.report.line(equal_test, {equal.statistic, Probability{equal.p}}, 1, 0);
    out.report.line(b0_test, {t0.statistic, Probability{t0.p}});
    out.report.line(b1_test, {t1.statistic, Probability{t1.p}});
    plot(out, xs, ys, n, names, change_value, change_point, left, right, TwoPhaseFit::two_phase);
    return true;
}

namespace {

// ZERO R (the right segment flat) and ZERO L (the left segment flat).
void refit_zero(const TwoPhaseOutput& out, const double* xs, const double* ys, int n,
                const TwoPhaseNames& names, const TwoPhaseTotals& t, bool flat_left) {
    static const Layout slope_b0("(' Slope  B0   ', F15.4, F17.4)");
    static const Layout slope_b1("(' Slope  B1   ', F15.4, F17.4)");
    auto x = [xs](int i) { return xs[i - 1]; };
    // Only the cases of a successful 2PHASE come here; anything less has no split.
    if (n < 4) {
        message(out, no_improvement());
        return;
    }

    const Frame f(xs, ys, n, t);
    Record record = search_splits(out, xs, f, n, t.syy, [&](int i, Split& s, Record& best) {
        // The sloped group needs spread in x.
        const GroupSums& sloped = flat_left ? s.right : s.left;
        const GroupSums& flat = flat_left ? s.left : s.right;
        const bool no_spread = flat_left ? x(i + 1) == x(n) : x(i) == x(1);
        if (no_spread || !(sloped.sxx > 0.0)) return;
        s.b1 = sloped.sxy / sloped.sxx;
        // A sloped line of slope 0 (within its rounding) never meets the
        // flat one.
        if (zero_slope(sloped)) return;
        const double ui = f.u[i - 1], ui1 = f.u[i];
        s.x_star = snap_to_edge(sloped.mean_x - (sloped.mean_y - flat.mean_y) / s.b1, ui, ui1);
        const double w = s.n1 * s.n2 / t.n;
        Shown shown = offer_joins(
            ui, ui1, s, [&](double c) { return zero_join_fit(c, sloped, flat, s.b1, w); }, best);
        monitor_row(out, x(i), x(i + 1), f.raw_x(s.x_star, t),
                    std::ldexp(shown.value, 2 * t.y_axis.exponent()));
    });
    if (record.interrupted) return;
    if (!record.found) {
        message(out, no_improvement());
        return;
    }

    // The fit at the recorded join: beta = b E'/D' = (w d dy + S b) / (w d^2 + S),
    // which needs no x*.
    const Split& r = record.split;
    const double c = record.c;
    const GroupSums& sloped = flat_left ? r.right : r.left;
    const GroupSums& flat = flat_left ? r.left : r.right;
    const double n_sloped = sloped.count;
    const double n_flat = flat.count;
    const double w = r.n1 * r.n2 / t.n;
    const double dc = sloped.mean_x - c;
    const double beta =
        (w * dc * (sloped.mean_y - flat.mean_y) + sloped.sxx * r.b1) / (w * dc * dc + sloped.sxx);
    const double alpha = t.mean_y - dc * beta * n_sloped / t.n;
    if (!std::isfinite(beta) || !std::isfinite(alpha)) {
        message(out, no_improvement());
        return;
    }

    const double rss = residual_ss(f, n, static_cast<int>(r.n1), alpha, c, flat_left ? 0.0 : beta,
                                   flat_left ? beta : 0.0);
    const int df = n - 3;
    const double ms = df > 0 ? rss / df : std::numeric_limits<double>::infinity();
    // The same model with one slope held at 0: alpha is the flat group's
    // level, whose variance is MS over its count.
    const double se_alpha = standard_error(ms, 1 / n_flat);
    const double se_beta = standard_error(ms, 1 / sloped.sxx);
    const double se_c =
        standard_error(ms, (dc * dc / sloped.sxx + 1 / n_sloped + 1 / n_flat) / (beta * beta));

    const int ex = t.x_axis.exponent(), ey = t.y_axis.exponent();
    const double change_point = f.raw_x(c, t);
    const double change_value = t.y_axis.origin + std::ldexp(alpha, ey);
    const Segment sloped_segment{std::ldexp(beta, ey - ex), false}, flat_segment{0.0, true};
    const Segment& left = flat_left ? flat_segment : sloped_segment;
    const Segment& right = flat_left ? sloped_segment : flat_segment;
    write_fit(
        out.report, names, flat_left ? Fit::zero_left : Fit::zero_right, record.side, change_value,
        change_point, left, right, std::ldexp(rss, 2 * ey), df, std::ldexp(ms, 2 * ey),
        {{&change_value_row(), change_value, std::ldexp(se_alpha, ey)},
         {flat_left ? &slope_b1 : &slope_b0, sloped_segment.slope, std::ldexp(se_beta, ey - ex)},
         {&change_point_row(), change_point, std::ldexp(se_c, ex)}});
    // The search keeps a flat part of at least two cases, so the best such
    // fit can leave more than one straight line through all the cases does:
    // the report says so, with both sums.
    const double rss_line = t.syy - t.sxy * t.sxy / t.sxx;
    if (rss > rss_line && !equal_within_rounding(rss, rss_line)) {
        static const Layout worse(
            "(' One straight line does better: Residual SS', G12.4, "
            "' against', G12.4)");
        out.report.line(worse, {std::ldexp(rss_line, 2 * ey), std::ldexp(rss, 2 * ey)}, 1, 0);
    }
    plot(out, xs, ys, n, names, change_value, change_point, left, right,
         flat_left ? TwoPhaseFit::zero_left : TwoPhaseFit::zero_right);
}

}  // namespace

void refit_zero_right(const TwoPhaseOutput& out, const double* x, const double* y, int n,
                      const TwoPhaseNames& names, const TwoPhaseTotals& totals) {
    refit_zero(out, x, y, n, names, totals, false);
}

void refit_zero_left(const TwoPhaseOutput& out, const double* x, const double* y, int n,
                     const TwoPhaseNames& names, const TwoPhaseTotals& totals) {
    refit_zero(out, x, y, n, names, totals, true);
}

}  // namespace tavrin
