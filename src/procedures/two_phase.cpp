// Continuous two-phase regression after Hudson (1966): every split of the
// x-sorted cases into a left and a right group is tried, the join is put
// where the two separate lines meet or, when they meet outside the gap
// between the groups, at the better edge of the gap, and the best join is
// refitted in closed form. ZERO refits with one segment held flat.
#include "procedures/two_phase.h"

#include <algorithm>
#include <cmath>

#include "numeric/probability.h"
#include "numeric/sort.h"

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

// The square root of ms times a factor, or 0 when either cannot be used.
double standard_error(double ms, double factor) {
    double v = ms * factor;
    return ms > 0.0 && std::isfinite(v) && v >= 0.0 ? std::sqrt(v) : 0.0;
}

// The statistics of the groups on either side of one split.
struct Split {
    GroupSums left;
    GroupSums right;
    double n1 = 0.0;
    double n2 = 0.0;
    JoinCoefficients join;
    double b1 = 0.0;  // separate slopes (2PHASE); b1 is ZERO's one slope
    double b2 = 0.0;
    double x_star = 0.0;
};

// The right group from the totals and the left group.
void right_group(const TwoPhaseTotals& t, Split& s) {
    const GroupSums& l = s.left;
    GroupSums& r = s.right;
    s.n1 = l.count;
    s.n2 = t.n - s.n1;
    r.count = static_cast<int>(s.n2);
    r.mean_x = (t.sum_x - s.n1 * l.mean_x) / s.n2;
    r.mean_y = (t.sum_y - s.n1 * l.mean_y) / s.n2;
    const double dx1 = l.mean_x - t.mean_x, dx2 = r.mean_x - t.mean_x;
    const double dy1 = l.mean_y - t.mean_y, dy2 = r.mean_y - t.mean_y;
    r.sxx = t.sxx - s.n1 * dx1 * dx1 - s.n2 * dx2 * dx2 - l.sxx;
    r.syy = t.syy - s.n1 * dy1 * dy1 - s.n2 * dy2 * dy2 - l.syy;
    r.sxy = t.sxy - s.n1 * dx1 * dy1 - s.n2 * dx2 * dy2 - l.sxy;
}

// The best join found so far.
struct Record {
    bool found = false;
    int side = 0;  // 0: a case at c lies on the left segment; 1: on the right
    double best = 0.0;
    double c = 0.0;
    Split split;
    // No fit can explain more than the sum of squares there is to explain: a
    // value above it is the rounding of a nearly singular join (two cases a
    // hair apart in x), not an improvement.
    double ceiling = 0.0;

    void offer(double value, double at, int at_side, const Split& s) {
        if (!(value > best) || !(value <= ceiling)) return;
        found = true;
        best = value;
        c = at;
        side = at_side;
        split = s;
    }
};

// The joins a split offers: the intersection x* when it lies in the gap
// [x(i), x(i+1)], otherwise both edges, the left one first. Returns the
// change point shown in the MONITOR table and its value.
struct Shown {
    double c = 0.0;
    double value = 0.0;
};

template <typename JoinValue>
Shown offer_joins(double xi, double xi1, const Split& s, JoinValue fit, Record& record) {
    if (xi <= s.x_star && s.x_star <= xi1) {
        double d = fit(s.x_star);
        record.offer(d, s.x_star, 0, s);
        return {s.x_star, d};
    }
    double d1 = fit(xi);
    record.offer(d1, xi, 0, s);
    double d2 = fit(xi1);
    record.offer(d2, xi1, 1, s);
    return d2 > d1 ? Shown{xi1, d2} : Shown{xi, d1};
}

// The progress line, overwritten at each step, on the screen only.
void progress(const TwoPhaseOutput& out, int i, int n) {
    static const Layout first("(' Step', I4, ' of', I4, '.   Please stand by...')");
    static const Layout later("('+Step', I4, ' of', I4, '.   Please stand by...')");
    if (out.monitor) return;
    out.report.screen().write(i == 2 ? first : later, {i - 1, n - 3});
}

void monitor_heading(const TwoPhaseOutput& out) {
    static const Layout heading("(T9, 'X[I]', T24, 'X[I+1]', T37, 'change pt', T54, 'delta SS')");
    if (out.monitor) out.report.line(heading, {});
}

void monitor_row(const TwoPhaseOutput& out, double xi, double xi1, double c, double value) {
    static const Layout row("(1X, 4G16.8)");
    if (out.monitor) out.report.line(row, {xi, xi1, c, value});
}

// The split loop of 2PHASE and ZERO: for i = 2..n-2 the progress line, case i
// added to the left group, the split skipped inside a run of tied x, the
// right group from the totals; `examine` offers the split's joins to the
// record and writes its MONITOR row.
template <typename Examine>
Record search_splits(const TwoPhaseOutput& out, const double* x, const double* y, int n,
                     const TwoPhaseTotals& t, double ceiling, Examine examine) {
    Record record;
    record.ceiling = ceiling * (1 + 1e-9);
    Split s;
    accumulate_case(x[0] - t.origin, y[0], s.left);
    monitor_heading(out);
    for (int i = 2; i <= n - 2; ++i) {
        progress(out, i, n);
        accumulate_case(x[i - 1] - t.origin, y[i - 1], s.left);
        if (x[i] == x[i - 1]) continue;
        right_group(t, s);
        examine(i, s, record);
    }
    return record;
}

void message(const TwoPhaseOutput& out, const Layout& layout, const Items& items = {}) {
    out.report.line(layout, items);
}

const Layout& takes_one_value() {
    static const Layout layout("(1X, A12, ' takes on only 1 value.')");
    return layout;
}

const Layout& no_improvement() {
    static const Layout layout("(' There was no improvement over a linear model.')");
    return layout;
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
          const Segment& right) {
    const double intercept1 = alpha - left.slope * c;
    const double intercept2 = alpha - right.slope * c;
    if (out.graphics && out.report.output_is_screen()) {
        graphics_pause(out.report);
        plot_two_phase_graphics(*out.graphics, y, x, n, names.x, names.y, intercept1, left.slope,
                                intercept2, right.slope, c);
    } else if (out.plot_files) {
        save_two_phase_plot(*out.plot_files, y, x, n, names.x, names.y, intercept1, left.slope,
                            intercept2, right.slope, c);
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

double join_improvement(double c, const JoinCoefficients& j, double x_star, double b1, double b2,
                        double sxx) {
    const double d = (c * c * j.r + j.p - 2 * c * j.q) * sxx;
    if (d == 0.0) return no_fit;
    const double e = j.p - (x_star + c) * j.q + c * x_star * j.r;
    // Sums of data far beyond the range of the products overflow: such a
    // join cannot be evaluated, any more than one with D = 0.
    const double value = e * e * (b1 - b2) * (b1 - b2) / d;
    return std::isfinite(value) ? value : no_fit;
}

double zero_join_fit(double c, const JoinCoefficients& j, double x_star, double b) {
    const double d = c * c * j.r + j.p - 2 * c * j.q;
    if (d == 0.0) return no_fit;
    const double e = j.p - (x_star + c) * j.q + c * x_star * j.r;
    const double value = e * e * b * b / d;
    return std::isfinite(value) ? value : no_fit;
}

void TwoPhaseData::keep(const double* sorted_x, const double* sorted_y, int cases,
                        const TwoPhaseTotals& kept_totals, const TwoPhaseNames& names) {
    n = std::min(cases, capacity);
    std::copy(sorted_x, sorted_x + n, x.begin());
    std::copy(sorted_y, sorted_y + n, y.begin());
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
        message(out, too_few);
        return false;
    }
    sort_pairs(xs, ys, n);
    auto x = [xs](int i) { return xs[i - 1]; };  // 1-based, as the algorithm is written
    auto y = [ys](int i) { return ys[i - 1]; };
    if (x(1) == x(n)) {
        message(out, takes_one_value(), {names.x});
        return false;
    }
    bool third_value = false;
    for (int j = 2; j <= n - 1 && !third_value; ++j) third_value = x(j) != x(1) && x(j) != x(n);
    if (!third_value) {
        message(out, two_values, {names.x});
        return false;
    }

    t = TwoPhaseTotals{};
    t.n = n;
    for (int i = 1; i <= n; ++i) t.origin += x(i);
    t.origin /= t.n;
    for (int i = 1; i <= n; ++i) {
        t.sum_x += x(i) - t.origin;
        t.sum_y += y(i);
    }
    t.mean_x = t.sum_x / t.n;
    t.mean_y = t.sum_y / t.n;
    for (int i = 1; i <= n; ++i) {
        const double dx = x(i) - t.origin - t.mean_x, dy = y(i) - t.mean_y;
        t.sxx += dx * dx;
        t.syy += dy * dy;
        t.sxy += dx * dy;
    }
    if (t.syy == 0.0) {
        message(out, takes_one_value(), {names.y});
        return false;
    }
    const double rss_line = t.syy - t.sxy * t.sxy / t.sxx;
    // The negated test also stops totals that overflowed.
    if (!(rss_line / t.syy > 0.000001)) {
        message(out, linear);
        return false;
    }

    Record record = search_splits(out, xs, ys, n, t, rss_line, [&](int i, Split& s, Record& best) {
        // A group without spread in x has no line; the sums are tested too,
        // for the rounding of the right group's differences.
        if (x(i) == x(1) || x(n) == x(i + 1) || !(s.left.sxx > 0.0) || !(s.right.sxx > 0.0)) {
            return;
        }
        const double w = s.n1 * s.n2 / t.n;
        const double m1 = s.left.mean_x, m2 = s.right.mean_x;
        const double s1 = s.left.sxx, s2 = s.right.sxx;
        s.join.p = (m1 * m1 * s2 + m2 * m2 * s1) * w + s1 * s2;
        s.join.q = (m1 * s2 + m2 * s1) * w;
        s.join.r = (s1 + s2) * w;
        s.b1 = s.left.sxy / s1;
        s.b2 = s.right.sxy / s2;
        if (s.b1 == s.b2) {
            out.report.line(equal_slopes, {i}, 0, 1);
            return;
        }
        const double a1 = s.left.mean_y - s.b1 * m1;
        const double a2 = s.right.mean_y - s.b2 * m2;
        s.x_star = (a1 - a2) / (s.b2 - s.b1);
        Shown shown = offer_joins(
            x(i) - t.origin, x(i + 1) - t.origin, s,
            [&](double c) { return join_improvement(c, s.join, s.x_star, s.b1, s.b2, t.sxx); },
            best);
        monitor_row(out, x(i), x(i + 1), shown.c + t.origin, shown.value);
    });
    if (!record.found) {
        message(out, no_improvement());
        return false;
    }

    // The least-squares fit of the continuous model at the recorded split
    // and join, in closed form.
    const Split& r = record.split;
    const double c = record.c;
    const double n1 = r.n1, n2 = r.n2, s1 = r.left.sxx, s2 = r.right.sxx;
    const double m1 = r.left.mean_x, m2 = r.right.mean_x;
    const double d1 = m1 - c, d2 = m2 - c, u = n1 * n2;
    const double m11 = d1 * d1 * u + t.n * s1;
    const double m12 = -d1 * d2 * u, m21 = m12;
    const double m22 = d2 * d2 * u + t.n * s2;
    const double det = m11 * m22 - m12 * m21;
    const double t11 = (m1 - r.x_star) * d1 * u + t.n * s1;
    const double t12 = -(m2 - r.x_star) * d1 * u;
    const double t21 = -(m1 - r.x_star) * d2 * u;
    const double t22 = (m2 - r.x_star) * d2 * u + t.n * s2;
    const double beta1 = ((m22 * t11 - m21 * t21) * r.b1 + (m22 * t12 - m21 * t22) * r.b2) / det;
    const double beta2 = ((m11 * t21 - m12 * t11) * r.b1 + (m11 * t22 - m12 * t12) * r.b2) / det;
    const double alpha = t.mean_y - (n1 * beta1 * d1 + n2 * beta2 * d2) / t.n;
    // A join so nearly singular that its line cannot be computed is no fit.
    if (!std::isfinite(beta1) || !std::isfinite(beta2) || !std::isfinite(alpha)) {
        message(out, no_improvement());
        return false;
    }

    // Rounding can leave the residuals of an exact fit a little below 0.
    const double rss = std::max(rss_line - record.best, 0.0);
    const int df = n - 4;
    const double ms = df > 0 ? rss / df : 0.0;
    const double db = beta1 - beta2;
    const double se_alpha =
        standard_error(ms, (n1 * beta1 * beta1 + n2 * beta2 * beta2) / (n1 * n2 * db * db) +
                               d1 * d1 * beta1 * beta1 / s1 + d2 * d2 * beta2 * beta2 / s2);
    const double se_beta1 = standard_error(ms, 1 / s1);
    const double se_beta2 = standard_error(ms, 1 / s2);
    const double se_c =
        standard_error(ms, (d1 * d1 / s1 + d2 * d2 / s2 + 1 / n1 + 1 / n2) / (db * db));
    Test equal;
    if (ms > 0.0) {
        const double u_statistic = record.best / ms;
        equal = f_test(u_statistic, u_statistic, 3, df);
    }
    auto slope_test = [&](double beta, double sxx) {
        if (!(rss > 0.0)) return Test{};
        const double t_squared = df * beta * beta * sxx / rss;
        // A two-sided t test through the F distribution with 1 and df degrees of freedom.
        return f_test(std::copysign(std::sqrt(t_squared), beta), t_squared, 1, df);
    };
    const Test t0 = slope_test(beta1, s1);
    const Test t1 = slope_test(beta2, s2);

    const Segment left{beta1, false}, right{beta2, false};
    const double change_point = c + t.origin;
    write_fit(out.report, names, Fit::two_phase, record.side, alpha, change_point, left, right, rss,
              df, ms,
              {{&change_value_row(), alpha, se_alpha},
               {&slope_b0, beta1, se_beta1},
               {&slope_b1, beta2, se_beta2},
               {&change_point_row(), change_point, se_c}});
    out.report.line(equal_test, {equal.statistic, Probability{equal.p}}, 1, 0);
    out.report.line(b0_test, {t0.statistic, Probability{t0.p}});
    out.report.line(b1_test, {t1.statistic, Probability{t1.p}});
    plot(out, xs, ys, n, names, alpha, change_point, left, right);
    return true;
}

namespace {

// ZERO R (the right segment flat) and ZERO L (the left segment flat).
void refit_zero(const TwoPhaseOutput& out, const double* xs, const double* ys, int n,
                const TwoPhaseNames& names, const TwoPhaseTotals& t, bool flat_left) {
    static const Layout slope_b0("(' Slope  B0   ', F15.4, F17.4)");
    static const Layout slope_b1("(' Slope  B1   ', F15.4, F17.4)");
    auto x = [xs](int i) { return xs[i - 1]; };

    Record record = search_splits(out, xs, ys, n, t, t.syy, [&](int i, Split& s, Record& best) {
        // The sloped group needs spread in x; its sums are tested too, for
        // the rounding of the right group's differences.
        const GroupSums& sloped = flat_left ? s.right : s.left;
        const GroupSums& flat = flat_left ? s.left : s.right;
        const bool no_spread = flat_left ? x(i + 1) == x(n) : x(i) == x(1);
        if (no_spread || !(sloped.sxx > 0.0)) return;
        const double w = s.n1 * s.n2 / t.n;
        s.join.p = sloped.mean_x * sloped.mean_x * w + sloped.sxx;
        s.join.q = sloped.mean_x * w;
        s.join.r = w;
        s.b1 = sloped.sxy / sloped.sxx;
        // A sloped line of slope 0 never meets the flat one.
        if (s.b1 == 0.0) return;
        const double a = sloped.mean_y - s.b1 * sloped.mean_x;
        s.x_star = (flat.mean_y - a) / s.b1;
        if (std::isnan(s.x_star)) return;  // overflowing sums meet nowhere
        Shown shown = offer_joins(
            x(i) - t.origin, x(i + 1) - t.origin, s,
            [&](double c) { return zero_join_fit(c, s.join, s.x_star, s.b1); }, best);
        monitor_row(out, x(i), x(i + 1), s.x_star + t.origin, shown.value);
    });
    if (!record.found) {
        message(out, no_improvement());
        return;
    }

    const Split& r = record.split;
    const double c = record.c;
    const GroupSums& sloped = flat_left ? r.right : r.left;
    const double n_sloped = flat_left ? r.n2 : r.n1;
    const double n_flat = flat_left ? r.n1 : r.n2;
    const JoinCoefficients& j = r.join;
    const double d = j.p - 2 * c * j.q + j.r * c * c;
    const double e = j.p - (r.x_star + c) * j.q + j.r * r.x_star * c;
    const double beta = r.b1 * e / d;
    const double dc = sloped.mean_x - c;
    const double alpha = t.mean_y - dc * beta * n_sloped / t.n;
    if (!std::isfinite(beta) || !std::isfinite(alpha)) {
        message(out, no_improvement());
        return;
    }

    const double rss = std::max(t.syy - record.best, 0.0);
    const int df = n - 3;
    const double ms = rss / df;
    const double se_alpha = standard_error(ms, 1 / n_flat);
    const double se_beta = standard_error(ms, 1 / sloped.sxx);
    const double se_c =
        standard_error(ms, (dc * dc / sloped.sxx + 1 / n_sloped + 1 / n_flat) / (beta * beta));

    const double change_point = c + t.origin;
    const Segment sloped_segment{beta, false}, flat_segment{0.0, true};
    const Segment& left = flat_left ? flat_segment : sloped_segment;
    const Segment& right = flat_left ? sloped_segment : flat_segment;
    write_fit(out.report, names, flat_left ? Fit::zero_left : Fit::zero_right, record.side, alpha,
              change_point, left, right, rss, df, ms,
              {{&change_value_row(), alpha, se_alpha},
               {flat_left ? &slope_b1 : &slope_b0, beta, se_beta},
               {&change_point_row(), change_point, se_c}});
    plot(out, xs, ys, n, names, alpha, change_point, left, right);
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
