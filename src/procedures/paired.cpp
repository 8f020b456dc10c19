// Incomplete paired data: the paired t test; Morrison's (1973) t when one
// variable has extra cases; Ekbohm's (1976) statistic and Lin and Stivers'
// (1974) t when both have; the pooled two-sample t and the variance-ratio F
// when no case is paired.
//
// Every mean and sum of squares is formed as a Group forms it (below): about
// a data value of its own group and in units of a power of two, so that data
// far from 0 (epoch seconds, an offset of 1E15) or far from 1 in magnitude
// give the statistics of their stored values. Where the published formulas
// take a difference of sums, SSx - 2 SP + SSy and 1 - r', which keeps only
// rounding when the two variables move together, the same quantity is taken
// from the paired differences themselves.
#include "procedures/paired.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>

#include "data/system_file.h"
#include "numeric/probability.h"
#include "numeric/rounding.h"
#include "numeric/scaling.h"

namespace tavrin {

TTest t_test(double t, double df) {
    TTest test;
    double p = 1.0;
    if (!(std::isfinite(t) && std::isfinite(df) && df > 0)) return test;
    if (f_upper_tail(t * t, 1, df, p) != BetaStatus::ok) return test;
    test.t = t;
    test.df = df;
    test.p = std::clamp(p, 0.0, 1.0);
    return test;
}

namespace {

bool present(double v) {
    return v != missing_value;
}

// A group of values (every present x, the X-only cases, the paired
// differences, ...), seen in three passes: include() every value, then
// add() every value, then add_square() every value.
//
// Deviations are taken from the group's smallest value, a data value, and
// counted in units of 2^e, the power of two of the group's range: an offset
// common to the values cancels exactly in v - low instead of rounding the
// mean, and the deviations lie in [0, 2), so their squares and sums neither
// overflow nor vanish. A group of equal values has its value as mean and a
// sum of squares of exactly 0, whatever rounding would make of their sum.
// The order of the cases enters only through the rounding of the sums; the
// smallest value and the range do not depend on it.
class Group {
public:
    void include(double v) {
        ++count_;
        low_ = std::min(low_, v);
        high_ = std::max(high_, v);
    }
    // After the first pass.
    void settle() {
        constant_ = constant_ || count_ == 0 || !(high_ > low_);
        if (!constant_) {
            e_ = std::ilogb(high_ - low_);
            in_units_ = PowerOfTwo(-e_);
        }
    }
    // After the third pass: a group without spread (essentially constant:
    // its SD within the rounding of its mean, numeric/rounding.h) is taken
    // as constant, its sum of squares 0. True when it was so taken.
    bool settle_spread() {
        if (constant_ || count_ < 2 ||
            !essentially_constant(std::ldexp(low_, -e_) + m_, sd_own())) {
            return false;
        }
        constant_ = true;
        ss_ = 0.0;
        return true;
    }
    void add(double v) {
        if (!constant_) sum_ += from_low(v);
    }
    // After the second pass.
    void settle_mean() { m_ = constant_ ? 0.0 : sum_ / count_; }
    // v's deviation from the mean, in units of 2^e.
    double deviation(double v) const { return constant_ ? 0.0 : from_low(v) - m_; }
    void add_square(double v) {
        const double d = deviation(v);
        ss_ += d * d;
    }

    int count() const { return count_; }
    bool constant() const { return constant_; }
    double low() const { return low_; }
    double high() const { return high_; }
    int exponent() const { return e_; }
    // The mean on the scale of the values.
    double mean() const { return low_ + std::ldexp(m_, e_); }
    // The mean's distance from the smallest value, in units of 2^scale.
    double mean_above_low(int scale) const { return std::ldexp(m_, e_ - scale); }
    // The sum of squared deviations in units of 4^scale, and in units of 4^e.
    double ss(int scale) const { return std::ldexp(ss_, 2 * (e_ - scale)); }
    double ss_own() const { return ss_; }
    // The standard deviation in units of 2^e (0 for fewer than two values).
    double sd_own() const { return count_ > 1 ? std::sqrt(ss_ / (count_ - 1)) : 0.0; }

private:
    double from_low(double v) const { return in_units_(v - low_); }

    int count_ = 0;
    double low_ = std::numeric_limits<double>::infinity();
    double high_ = -std::numeric_limits<double>::infinity();
    bool constant_ = false;
    int e_ = 0;
    PowerOfTwo in_units_{0};  // times 2^-e
    double sum_ = 0.0;
    double m_ = 0.0;
    double ss_ = 0.0;
};

// mean(a) - mean(b) in units of 2^scale, from the difference of the groups'
// smallest values (exact when they lie within a factor 2 of each other) and
// of their mean deviations: the two means, each rounded to the values' last
// place, would lose the digits that an offset of 1E15 leaves.
double mean_difference(const Group& a, const Group& b, int scale) {
    return std::ldexp(a.low() - b.low(), -scale) +
           (a.mean_above_low(scale) - b.mean_above_low(scale));
}

// The largest power of two of the non-constant groups' ranges: sums of
// squares in units of 4^scale are then at most a few times the count, and
// products and squares of them stay in range.
int common_scale(std::initializer_list<const Group*> groups) {
    int scale = std::numeric_limits<int>::min();
    for (const Group* g : groups) {
        if (!g->constant()) scale = std::max(scale, g->exponent());
    }
    return scale == std::numeric_limits<int>::min() ? 0 : scale;
}

// The power of two that brings the largest present value near 1 when sums
// of squares of the values could overflow or vanish (0 for ordinary data):
// the statistics are formed on the values times 2^-k.
int value_scale(const double* x, const double* y, int n) {
    double largest = 0.0;
    for (int i = 0; i < n; ++i) {
        if (present(x[i])) largest = std::max(largest, std::fabs(x[i]));
        if (present(y[i])) largest = std::max(largest, std::fabs(y[i]));
    }
    return scaling_exponent(&largest, 1);
}

// The groups of the general sums, on the values times 2^-k.
struct Sums {
    int k = 0;
    Group x_all, x_only, x_paired, y_all, y_only, y_paired;
    Group differences;  // x - y of the paired cases
    double sp = 0.0;    // cross-products of the paired cases, in units of 2^(ex + ey)
};

// One of the three passes over the cases: ranges (0), means (1), squares
// (2). The pass is a template argument and the groups are local copies
// chosen by branches, so that the compiler keeps every running sum in a
// register: a million cases take a few milliseconds a pass. Each group
// still sees its values in case order.
// With every case paired (`all_paired`), the X and Y groups of all cases
// are those of the paired cases, value for value: the loop forms the paired
// ones alone, and they are copied.
template <int pass, bool all_paired>
void sums_pass(Sums& s, const double* x, const double* y, int n) {
    const PowerOfTwo scaled(-s.k);
    auto visit = [](Group& g, double v) {
        if constexpr (pass == 0) g.include(v);
        if constexpr (pass == 1) g.add(v);
        if constexpr (pass == 2) g.add_square(v);
    };
    if constexpr (all_paired) {
        Group x_paired = s.x_paired, y_paired = s.y_paired, differences = s.differences;
        double sp = s.sp;
        for (int i = 0; i < n; ++i) {
            const double xv = scaled(x[i]);
            const double yv = scaled(y[i]);
            visit(x_paired, xv);
            visit(y_paired, yv);
            visit(differences, xv - yv);
            if constexpr (pass == 2) sp += x_paired.deviation(xv) * y_paired.deviation(yv);
        }
        s.x_all = s.x_paired = x_paired;
        s.y_all = s.y_paired = y_paired;
        s.differences = differences;
        s.sp = sp;
        return;
    }
    Group x_all = s.x_all, x_only = s.x_only, x_paired = s.x_paired;
    Group y_all = s.y_all, y_only = s.y_only, y_paired = s.y_paired;
    Group differences = s.differences;
    double sp = s.sp;
    for (int i = 0; i < n; ++i) {
        const bool has_x = present(x[i]);
        const bool has_y = present(y[i]);
        const double xv = has_x ? scaled(x[i]) : 0.0;
        const double yv = has_y ? scaled(y[i]) : 0.0;
        if (has_x && has_y) {
            visit(x_all, xv);
            visit(x_paired, xv);
            visit(y_all, yv);
            visit(y_paired, yv);
            visit(differences, xv - yv);
            if constexpr (pass == 2) sp += x_paired.deviation(xv) * y_paired.deviation(yv);
        } else if (has_x) {
            visit(x_all, xv);
            visit(x_only, xv);
        } else if (has_y) {
            visit(y_all, yv);
            visit(y_only, yv);
        }
    }
    s.x_all = x_all, s.x_only = x_only, s.x_paired = x_paired;
    s.y_all = y_all, s.y_only = y_only, s.y_paired = y_paired;
    s.differences = differences;
    s.sp = sp;
}

Sums general_sums(const double* x, const double* y, int n) {
    Sums s;
    s.k = value_scale(x, y, n);
    Group* groups[] = {&s.x_all,  &s.x_only,   &s.x_paired,   &s.y_all,
                       &s.y_only, &s.y_paired, &s.differences};
    bool all_paired = true;
    for (int i = 0; i < n && all_paired; ++i) all_paired = present(x[i]) && present(y[i]);
    auto pass = [&]<int p>() {
        if (all_paired) {
            sums_pass<p, true>(s, x, y, n);
        } else {
            sums_pass<p, false>(s, x, y, n);
        }
    };
    pass.template operator()<0>();
    for (Group* g : groups) g->settle();
    pass.template operator()<1>();
    for (Group* g : groups) g->settle_mean();
    pass.template operator()<2>();
    // Groups without spread as far as rounding can tell count as constant
    // (the differences of 2 and 2 + 2^-51 from 1 are not a t of 10^15),
    // and so do the cross products of a paired variable without spread.
    for (Group* g : groups) {
        if (g->settle_spread() && (g == &s.x_paired || g == &s.y_paired)) s.sp = 0.0;
    }
    return s;
}

// A value of the scaled data on the data's own scale.
double unscaled(double v, int k) {
    return std::ldexp(v, k);
}

const Layout& names_line() {
    static const Layout layout("(1X, A12, ' - ', A12)");
    return layout;
}

const Layout& mean_line() {
    static const Layout layout(
        "(1X, A12, ' mean =', F12.4, 11X, I4, ' +', I4, ' =', I5, ' observations')");
    return layout;
}

// Every case with x has y and every case with y has x. The differences
// replace x in the work area.
void all_paired_test(ReportWriter& report, double* x, const double* y, int n,
                     const std::string& name_x, const std::string& name_y) {
    static const Layout heading("(1X, A12, ' - ', A12, '   (All data are paired.)')");
    static const Layout size_line("(19X, 'sample size   ', I6, '   |')");
    static const Layout mean("(19X, 'mean  ', F14.4, '   |', 4X, 't', 4X, F9.2)");
    static const Layout sd_line("(19X, 'SD', 4X, F14.4, '   |', 4X, 'df   ', I9)");
    static const Layout sem_line("(19X, 'SEM   ', F14.4, '   |', 4X, 'P-value ', F6.4)");
    Sums s = general_sums(x, y, n);
    const Group& d = s.differences;
    const int count = d.count();
    // In units of 2^e, e the power of two of the differences' range; SEM > 0
    // exactly when the differences are not all equal.
    const double sd_own = d.sd_own();
    const double sem_own = count > 0 ? sd_own / std::sqrt(count) : 0.0;
    double t = 0.0;
    if (sem_own > 0) {
        t = (std::ldexp(d.low(), -d.exponent()) + d.mean_above_low(d.exponent())) / sem_own;
    }
    const int e = d.exponent() + s.k;
    const double mean_d = unscaled(d.mean(), s.k);
    const double sd = std::ldexp(sd_own, e);
    const double sem = std::ldexp(sem_own, e);
    for (int i = 0; i < n; ++i) {
        if (present(x[i])) x[i] -= y[i];
    }
    int df = count - 1;
    TTest test = t_test(t, df);
    report.line(heading, {name_x, name_y}, 1);
    report.line(size_line, {count}, 1);
    report.line(mean, {mean_d, test.t});
    report.line(sd_line, {sd, df});
    report.line(sem_line, {sem, Probability{test.p}});
}

// X has extra cases; every y belongs to a paired case.
void morrison_test(ReportWriter& report, const Sums& s, int nx, int np, int ox,
                   const std::string& name_x, const std::string& name_y) {
    static const Layout y_mean("(1X, A12, ' mean =', F12.4, 11X, I4, 14X, 'observations')");
    static const Layout result(
        "(6X, 'Morrison''s t =', F9.3, '  ', F7.1, ' df', 5X, 'P-value = ', F6.4)");
    const double Nx = nx, Np = np, Ox = ox;
    TTest test;
    const int scale = common_scale({&s.x_paired, &s.y_paired, &s.x_only, &s.differences});
    const double ssx_p = s.x_paired.ss(scale), ssy_p = s.y_paired.ss(scale);
    const double ss_paired = ssx_p + ssy_p;
    // SSx_p + SSy_p > 0 exactly when a paired variable varies.
    if (!(s.x_paired.constant() && s.y_paired.constant()) && np > 1 && np + nx > 3) {
        const double sp =
            std::ldexp(s.sp, s.x_paired.exponent() + s.y_paired.exponent() - 2 * scale);
        const double r = 2 * sp / ss_paired;
        // 1 - r' = (SSx_p - 2 SP + SSy_p) / (SSx_p + SSy_p), the numerator
        // being the differences' own sum of squares: 0 when they are equal,
        // and V with it.
        const double one_minus_r = s.differences.ss(scale) / ss_paired;
        const double d = mean_difference(s.x_paired, s.x_only, scale) * r * Ox / Nx +
                         mean_difference(s.x_all, s.y_paired, scale);
        const double v = ((2 - one_minus_r) * Ox + 2 * Np) * (ss_paired + s.x_only.ss(scale)) *
                         one_minus_r / ((Np + Nx - 3) * Np * Nx);
        if (v > 0) test = t_test(d / std::sqrt(v), Np - 1);
    }
    report.line(names_line(), {name_x, name_y}, 1);
    report.line(mean_line(), {name_x, unscaled(s.x_all.mean(), s.k), np, ox, nx}, 1);
    report.line(y_mean, {name_y, unscaled(s.y_paired.mean(), s.k), np});
    report.line(result, {test.t, test.df, Probability{test.p}}, 1);
}

// Extra cases in both variables, and paired cases.
void ekbohm_and_lin_stivers(ReportWriter& report, const Sums& s, int nx, int ny, int np, int ox,
                            int oy, const std::string& name_x, const std::string& name_y) {
    static const Layout ekbohm(
        "(7X, 'Ekbohm''s Se =', F9.3, '  ', F7.1, ' df', 5X, 'P-value = ', F6.4)");
    static const Layout lin_stivers(
        "('   Lin & Stivers t =', F9.3, '  ', F7.1, ' df', 5X, 'P-value = ', F6.4)");
    const double Nx = nx, Ny = ny, Np = np, Ox = ox, Oy = oy;
    const int scale = common_scale(
        {&s.x_all, &s.y_all, &s.x_only, &s.y_only, &s.x_paired, &s.y_paired, &s.differences});
    const double mean_difference_xy = mean_difference(s.x_all, s.y_all, scale);

    // The correlation of the paired cases, whenever both vary over them, also
    // when Ekbohm's statistic is not valid; 0 when one of them is constant
    // (their cross-products are then 0 too).
    double r = 0.0;
    if (!s.x_paired.constant() && !s.y_paired.constant()) {
        r = s.sp / (std::sqrt(s.x_paired.ss_own()) * std::sqrt(s.y_paired.ss_own()));
        r = std::clamp(r, -1.0, 1.0);
    }

    TTest ek;
    if (!(s.x_paired.constant() && s.y_paired.constant()) && np > 1 && ox + oy > 2) {
        // SSx_p - 2 SP + SSy_p is the paired differences' sum of squares.
        const double vp = s.differences.ss(scale) * Np / (Np - 1);
        const double vu = (Ox + Oy) * (s.x_only.ss(scale) + s.y_only.ss(scale)) / (Ox + Oy - 2);
        const double d = vu * vu / (Ox + Oy) + vp * vp / (Np + 1);
        if (vp + vu > 0 && d > 0) {
            const double big_t = mean_difference_xy * std::sqrt(Nx * Ny) / std::sqrt(vp + vu);
            ek = t_test(big_t, (vp + vu) * (vp + vu) / d - 2);
        }
    }

    TTest ls;
    const double t0 = mean_difference_xy * std::sqrt((Np + Ox + Oy - 2) * Nx * Ny);
    const double b =
        ((1 - r) * Np * 2 + Ox + Oy) *
        (oy > ox ? s.y_only.ss(scale) + s.x_all.ss(scale) : s.x_only.ss(scale) + s.y_all.ss(scale));
    if (b > 0 && np + ox + oy > 4) ls = t_test(t0 / std::sqrt(b), Np + Ox + Oy - 4);

    report.line(names_line(), {name_x, name_y}, 1);
    report.line(mean_line(), {name_x, unscaled(s.x_all.mean(), s.k), np, ox, nx}, 1);
    report.line(mean_line(), {name_y, unscaled(s.y_all.mean(), s.k), np, oy, ny});
    report.line(ekbohm, {ek.t, ek.df, Probability{ek.p}}, 1);
    report.line(lin_stivers, {ls.t, ls.df, Probability{ls.p}});
}

// Two independent samples: every present x and every present y.
void two_sample_test(ReportWriter& report, const Sums& s, const std::string& name_x,
                     const std::string& name_y) {
    static const Layout heading("(17X, '(Every case is missing at least one variable.)')");
    static const Layout names("(10X, A11, 18X, A11)");
    static const Layout means("(16X, 'mean', F16.4, 10X, 'mean', F16.4)");
    static const Layout sds("(16X, 'SD  ', F16.4, 10X, 'SD  ', F16.4)");
    static const Layout sems("(16X, 'SEM ', F16.4, 10X, 'SEM ', F16.4)");
    static const Layout sizes("(16X, 'sample size', I9, 10X, 'sample size', I9)");
    static const Layout columns("(26X, 'statistics           P-value    df')");
    static const Layout pooled("(20X, 't (pooled)  ', F9.2, 5X, F7.4, I6)");
    static const Layout ratio("(20X, 'F (variances)', F8.2, 5X, F7.4, I6, ',', I3)");
    const Group& gx = s.x_all;
    const Group& gy = s.y_all;
    const int n_x = gx.count(), n_y = gy.count();
    const double Nx = n_x, Ny = n_y;
    const double sd_x = std::ldexp(gx.sd_own(), gx.exponent() + s.k);
    const double sd_y = std::ldexp(gy.sd_own(), gy.exponent() + s.k);
    const double sem_x = sd_x / std::sqrt(Nx);
    const double sem_y = sd_y / std::sqrt(Ny);

    // The pooled t in units of 2^scale. SE > 0 exactly when one of the
    // samples varies.
    double t = 0.0;
    if (n_x + n_y > 2 && !(gx.constant() && gy.constant())) {
        const int scale = common_scale({&gx, &gy});
        const double s2 = (gx.ss(scale) + gy.ss(scale)) / (Nx + Ny - 2);
        const double se = std::sqrt(1 / Nx + 1 / Ny) * std::sqrt(s2);
        if (se > 0) t = mean_difference(gx, gy, scale) / se;
    }
    int df = n_x + n_y - 2;
    TTest pooled_t = t_test(t, df);

    // SDx^2 / SDy^2 from the samples' own units, SD = 0 exactly for a
    // constant sample.
    double f = 0.0, p_f = 1.0;
    int d1 = 0, d2 = 0;
    if (!gx.constant() && !gy.constant() && n_x > 1 && n_y > 1) {
        const double ratio_sd = gx.sd_own() / gy.sd_own();
        f = std::ldexp(ratio_sd * ratio_sd, 2 * (gx.exponent() - gy.exponent()));
        d1 = n_x - 1;
        d2 = n_y - 1;
        if (f < 1) {
            f = 1 / f;
            std::swap(d1, d2);
        }
        double tail = 1.0;
        if (std::isfinite(f) && f_upper_tail(f, d1, d2, tail) == BetaStatus::ok) {
            // Twice the upper tail, as a P value: at most 1.
            p_f = std::clamp(2 * tail, 0.0, 1.0);
        } else {
            f = 0.0;
            d1 = d2 = 0;
        }
    }

    report.line(heading, {}, 1);
    report.line(names, {name_x, name_y}, 1);
    report.line(means, {unscaled(gx.mean(), s.k), unscaled(gy.mean(), s.k)});
    report.line(sds, {sd_x, sd_y});
    report.line(sems, {sem_x, sem_y});
    report.line(sizes, {n_x, n_y});
    report.line(columns, {}, 1);
    report.line(pooled, {pooled_t.t, Probability{pooled_t.p}, df});
    report.line(ratio, {f, Probability{p_f}, d1, d2});
}

}  // namespace

void paired(ReportWriter& report, double* x, double* y, int n, std::string& name_x,
            std::string& name_y) {
    static const Layout no_data("(1X, A12, ' contains no data.')");
    int nx = 0, ny = 0, np = 0;
    for (int i = 0; i < n; ++i) {
        bool has_x = present(x[i]);
        bool has_y = present(y[i]);
        nx += has_x;
        ny += has_y;
        np += has_x && has_y;
    }
    if (nx == 0 || ny == 0) {
        if (nx == 0) report.line(no_data, {name_x});
        if (ny == 0) report.line(no_data, {name_y});
        return;
    }
    int ox = nx - np;
    int oy = ny - np;
    if (ox == 0 && oy == 0) {
        all_paired_test(report, x, y, n, name_x, name_y);
        return;
    }
    if (ox == 0) {
        // X is to be the variable with the extra cases.
        std::swap_ranges(x, x + n, y);
        std::swap(name_x, name_y);
        std::swap(ox, oy);
        std::swap(nx, ny);
    }
    Sums s = general_sums(x, y, n);
    if (oy == 0) {
        morrison_test(report, s, nx, np, ox, name_x, name_y);
    } else if (np == 0) {
        two_sample_test(report, s, name_x, name_y);
    } else {
        ekbohm_and_lin_stivers(report, s, nx, ny, np, ox, oy, name_x, name_y);
    }
}

}  // namespace tavrin
