// Incomplete paired data: the paired t test; Morrison's (1973) t when one
// variable has extra cases; Ekbohm's (1976) statistic and Lin and Stivers'
// (1974) t when both have; the pooled two-sample t and the variance-ratio F
// when no case is paired.
#include "procedures/paired.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "data/system_file.h"
#include "numeric/probability.h"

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

// The mean of a group of values. When they are all equal it is that value
// exactly, so that the group's sum of squares is exactly 0 (their sum divided
// by their count can be a unit in the last place off); an empty group has
// mean 0.
class Mean {
public:
    void add(double v) {
        if (count_ == 0) first_ = v;
        equal_ = equal_ && v == first_;
        sum_ += v;
        ++count_;
    }
    double value() const {
        if (count_ == 0) return 0.0;
        return equal_ ? first_ : sum_ / count_;
    }

private:
    double sum_ = 0.0;
    double first_ = 0.0;
    int count_ = 0;
    bool equal_ = true;
};

// True when the differences x - y of the paired cases agree to within the
// rounding of the values themselves (1.3 - 1.2 and 2.3 - 2.2 differ in
// binary): such differences have no spread, and a t built on their spread
// cannot be computed.
bool equal_differences(const double* x, const double* y, int n) {
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    double size = 0.0;
    for (int i = 0; i < n; ++i) {
        if (!present(x[i]) || !present(y[i])) continue;
        double d = x[i] - y[i];
        low = std::min(low, d);
        high = std::max(high, d);
        size = std::max(size, std::fabs(x[i]) + std::fabs(y[i]));
    }
    return high - low <= 2 * std::numeric_limits<double>::epsilon() * size;
}

// The means and sums of squares of every present x, of the X-only cases, of
// the paired cases, and the same for y.
struct Sums {
    double mx = 0, mxo = 0, mxp = 0, my = 0, myo = 0, myp = 0;
    double ssx_all = 0, ssx_only = 0, ssx_p = 0;
    double ssy_all = 0, ssy_only = 0, ssy_p = 0;
    double sp = 0;  // cross-products of the paired cases
    bool equal_differences = false;
};

Sums general_sums(const double* x, const double* y, int n) {
    Mean x_all, x_only, x_paired, y_all, y_only, y_paired;
    for (int i = 0; i < n; ++i) {
        bool has_x = present(x[i]);
        bool has_y = present(y[i]);
        if (has_x) {
            x_all.add(x[i]);
            (has_y ? x_paired : x_only).add(x[i]);
        }
        if (has_y) {
            y_all.add(y[i]);
            (has_x ? y_paired : y_only).add(y[i]);
        }
    }
    Sums s;
    s.equal_differences = equal_differences(x, y, n);
    s.mx = x_all.value();
    s.mxo = x_only.value();
    s.mxp = x_paired.value();
    s.my = y_all.value();
    s.myo = y_only.value();
    s.myp = y_paired.value();
    auto sq = [](double v) { return v * v; };
    for (int i = 0; i < n; ++i) {
        bool has_x = present(x[i]);
        bool has_y = present(y[i]);
        if (has_x) {
            s.ssx_all += sq(x[i] - s.mx);
            if (!has_y) s.ssx_only += sq(x[i] - s.mxo);
        }
        if (has_y) {
            s.ssy_all += sq(y[i] - s.my);
            if (!has_x) s.ssy_only += sq(y[i] - s.myo);
        }
        if (has_x && has_y) {
            s.ssx_p += sq(x[i] - s.mxp);
            s.ssy_p += sq(y[i] - s.myp);
            s.sp += (x[i] - s.mxp) * (y[i] - s.myp);
        }
    }
    return s;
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
    bool equal = equal_differences(x, y, n);
    int count = 0;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        if (!present(x[i])) continue;
        ++count;
        x[i] -= y[i];
        sum += x[i];
    }
    double mean_d = sum / count;
    // The paired cases are those with y: a difference may itself equal the
    // missing-value code.
    double ss = 0.0;
    for (int i = 0; i < n; ++i) {
        if (present(y[i]) && !equal) ss += (x[i] - mean_d) * (x[i] - mean_d);
    }
    double sd = 0.0, sem = 0.0, t = 0.0;
    if (count > 1) {
        sd = std::sqrt(ss / (count - 1));
        sem = sd / std::sqrt(count);
    }
    if (sem > 0) t = mean_d / sem;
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
    double ss_paired = s.ssx_p + s.ssy_p;
    // Equal differences make r' = 1 and V = 0.
    if (ss_paired > 0 && np > 1 && np + nx > 3 && !s.equal_differences) {
        double r = 2 * s.sp / ss_paired;
        double d = (s.mxp - s.mxo) * r * Ox / Nx + s.mx - s.myp;
        double v = ((r + 1) * Ox + 2 * Np) * (ss_paired + s.ssx_only) * (1 - r) /
                   ((Np + Nx - 3) * Np * Nx);
        if (v > 0) test = t_test(d / std::sqrt(v), Np - 1);
    }
    report.line(names_line(), {name_x, name_y}, 1);
    report.line(mean_line(), {name_x, s.mx, np, ox, nx}, 1);
    report.line(y_mean, {name_y, s.myp, np});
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

    // The correlation of the paired cases, whenever both vary over them, also
    // when Ekbohm's statistic is not valid; 0 when one of them is constant
    // (their cross-products are then 0 too).
    double r = 0.0;
    if (s.ssx_p > 0 && s.ssy_p > 0) r = s.sp / (std::sqrt(s.ssx_p) * std::sqrt(s.ssy_p));

    TTest ek;
    if (s.ssx_p + s.ssy_p > 0 && np > 1 && ox + oy > 2) {
        double vp = s.equal_differences ? 0.0 : (s.ssx_p - 2 * s.sp + s.ssy_p) * Np / (Np - 1);
        double vu = (Ox + Oy) * (s.ssx_only + s.ssy_only) / (Ox + Oy - 2);
        double d = vu * vu / (Ox + Oy) + vp * vp / (Np + 1);
        if (vp + vu > 0 && d > 0) {
            double big_t = (s.mx - s.my) * std::sqrt(Nx * Ny) / std::sqrt(vp + vu);
            ek = t_test(big_t, (vp + vu) * (vp + vu) / d - 2);
        }
    }

    TTest ls;
    double t0 = (s.mx - s.my) * std::sqrt((Np + Ox + Oy - 2) * Nx * Ny);
    double b =
        ((1 - r) * Np * 2 + Ox + Oy) * (oy > ox ? s.ssy_only + s.ssx_all : s.ssx_only + s.ssy_all);
    if (b > 0 && np + ox + oy > 4) ls = t_test(t0 / std::sqrt(b), Np + Ox + Oy - 4);

    report.line(names_line(), {name_x, name_y}, 1);
    report.line(mean_line(), {name_x, s.mx, np, ox, nx}, 1);
    report.line(mean_line(), {name_y, s.my, np, oy, ny});
    report.line(ekbohm, {ek.t, ek.df, Probability{ek.p}}, 1);
    report.line(lin_stivers, {ls.t, ls.df, Probability{ls.p}});
}

}  // namespace

void two_sample_test(ReportWriter& report, double mean_x, double ss_x, int n_x,
                     const std::string& name_x, double mean_y, double ss_y, int n_y,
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
    const double Nx = n_x, Ny = n_y;
    double sd_x = n_x > 1 ? std::sqrt(ss_x / (Nx - 1)) : 0.0;
    double sd_y = n_y > 1 ? std::sqrt(ss_y / (Ny - 1)) : 0.0;
    double sem_x = sd_x / std::sqrt(Nx);
    double sem_y = sd_y / std::sqrt(Ny);

    double t = 0.0;
    if (n_x + n_y > 2) {
        double s = std::sqrt(((Nx - 1) * sd_x * sd_x + (Ny - 1) * sd_y * sd_y) / (Nx + Ny - 2));
        double se = std::sqrt(1 / Nx + 1 / Ny) * s;
        if (se > 0) t = (mean_x - mean_y) / se;
    }
    int df = n_x + n_y - 2;
    TTest pooled_t = t_test(t, df);

    double f = 0.0, p_f = 1.0;
    int d1 = 0, d2 = 0;
    if (sd_x != 0 && sd_y != 0) {
        double ratio_sd = sd_x / sd_y;
        f = ratio_sd * ratio_sd;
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
    report.line(means, {mean_x, mean_y});
    report.line(sds, {sd_x, sd_y});
    report.line(sems, {sem_x, sem_y});
    report.line(sizes, {n_x, n_y});
    report.line(columns, {}, 1);
    report.line(pooled, {pooled_t.t, Probability{pooled_t.p}, df});
    report.line(ratio, {f, Probability{p_f}, d1, d2});
}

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
        two_sample_test(report, s.mx, s.ssx_all, ox, name_x, s.my, s.ssy_all, oy, name_y);
    } else {
        ekbohm_and_lin_stivers(report, s, nx, ny, np, ox, oy, name_x, name_y);
    }
}

}  // namespace tavrin
