// Dependent correlations: Dunn and Clark's z for the difference of Fisher's
// z of two correlations on the same cases, with the covariance term computed
// from the pooled correlation (Steiger 1980), for correlations that share a
// variable and for correlations that share none.
#include "procedures/pearson.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "numeric/probability.h"
#include "numeric/rounding.h"
#include "numeric/scaling.h"
#include "numeric/sort.h"

namespace tavrin {

namespace {

double fisher_z(const Correlation& r) {
    return 0.5 * std::log(r.one_plus / r.one_minus);
}

// The test of r_a = r_b given 1 - c, c the covariance term of their
// Fisher z's: the spread of their difference is 2 - 2c.
ZTest pooled_z(const Correlation& r_a, const Correlation& r_b, double one_minus_c, int n) {
    ZTest test;
    const double spread = 2 * one_minus_c;
    // A covariance term of 1 or more leaves the difference no variance:
    // the statistic cannot be computed.
    if (!(spread > 0)) return test;
    const double z = (fisher_z(r_a) - fisher_z(r_b)) * std::sqrt((n - 3) / spread);
    if (!std::isfinite(z)) return test;
    test.z = z;
    test.p = std::min(1.0, 2 * normal_tail(std::fabs(z), true));
    return test;
}

double squared(double v) {
    return v * v;
}

// The mean of r_a and r_b with 1 - r² from their own 1 - r and 1 + r.
struct Pooled {
    double r;
    double one_minus_r2;
};
Pooled pooled(const Correlation& a, const Correlation& b) {
    return {(a.r + b.r) / 2, (a.one_minus + b.one_minus) / 2 * ((a.one_plus + b.one_plus) / 2)};
}

}  // namespace

ZTest overlap_test(const Correlation& r_a, const Correlation& r_b, const Correlation& r_c, int n) {
    // c = psi / (1 - r²)² with psi = r_c (1 - 2r²) - r² (1 - 2r² - r_c²) / 2,
    // so 1 - c = (1 - r_c)(1 - 2r² + r² (1 + r_c) / 2) / (1 - r²)²: the same
    // quantity, without the cancellation of 1 - c where the two variables
    // not shared are nearly collinear (r_c near 1).
    const Pooled p = pooled(r_a, r_b);
    const double r2 = p.r * p.r;
    const double one_minus_c =
        r_c.one_minus * (1 - 2 * r2 + r2 * r_c.one_plus / 2) / squared(p.one_minus_r2);
    return pooled_z(r_a, r_b, one_minus_c, n);
}

ZTest overlap_test(double r_a, double r_b, double r_c, int n) {
    return overlap_test(Correlation::of(r_a), Correlation::of(r_b), Correlation::of(r_c), n);
}

ZTest disjoint_test(const Correlation& r_12, const Correlation& r_13, const Correlation& r_14,
                    const Correlation& r_23, const Correlation& r_24, const Correlation& r_34,
                    int n) {
    const Pooled p = pooled(r_12, r_34);
    const double r = p.r;
    const double psi = 0.5 * ((r_13.r - r_23.r * r) * (r_24.r - r_23.r * r) +
                              (r_14.r - r_13.r * r) * (r_23.r - r_13.r * r) +
                              (r_13.r - r_14.r * r) * (r_24.r - r_14.r * r) +
                              (r_14.r - r_24.r * r) * (r_23.r - r_24.r * r));
    return pooled_z(r_12, r_34, 1 - psi / squared(p.one_minus_r2), n);
}

ZTest disjoint_test(double r_12, double r_13, double r_14, double r_23, double r_24, double r_34,
                    int n) {
    return disjoint_test(Correlation::of(r_12), Correlation::of(r_13), Correlation::of(r_14),
                         Correlation::of(r_23), Correlation::of(r_24), Correlation::of(r_34), n);
}

namespace {

constexpr int most_variables = 4;

struct Table {
    double mean[most_variables] = {};
    double sd[most_variables] = {};
    bool constant[most_variables] = {};
    // S(i, j) of the deviations in their own units (below).
    double cross[most_variables][most_variables] = {};
    Correlation r[most_variables][most_variables] = {};
    // Whether every case lies on the line of j on i as far as rounding can
    // tell: the two variables are collinear.
    bool on_line[most_variables][most_variables] = {};
};

// The cases in an order fixed by their values alone (ascending in V1, then
// V2, ...), so that every sum below, and every decision taken on one, comes
// out the same whatever order the cases were given in. A common offset or a
// power-of-two scaling of a variable keeps this order.
std::vector<int> case_order(WorkArea& work, int n, int k) {
    // In order of V1 (ties in case order) in linear time, then each run of
    // tied V1 by the other variables.
    const double* columns[most_variables] = {};
    for (int j = 0; j < k; ++j) columns[j] = work.column(j + 1);
    std::vector<int> order = ascending_order(columns[0], n);
    const double* first = columns[0];
    for (auto run = order.begin(); run != order.end();) {
        auto end = run + 1;
        while (end != order.end() && first[*end] == first[*run]) ++end;
        if (end - run > 1) {
            std::sort(run, end, [&](int a, int b) {
                for (int j = 1; j < k; ++j) {
                    const double* x = columns[j];
                    if (x[a] != x[b]) return x[a] < x[b];
                }
                return a < b;
            });
        }
        run = end;
    }
    return order;
}

// Means, SDs and centred cross-products. Each variable is first brought near
// 1 by a power of two when its values are extreme (exact), then its
// deviations are taken from its smallest value, a data value, and counted in
// units of 2^e, the power of two of its range: an offset of 1E15 cancels
// exactly in x - low instead of rounding the mean, the deviations lie in
// [0, 2) so no square or product overflows or vanishes (values near 1.5E308,
// subnormal values), and correlations are the same for the data and for the
// data shifted or scaled by a power of two. A variable of equal values has
// no spread exactly, whatever the rounding of its mean.
Table moments(WorkArea& work, int n, int k) {
    Table t;
    const std::vector<int> order = case_order(work, n, k);
    std::vector<double> deviations(static_cast<std::size_t>(n) * static_cast<std::size_t>(k));
    auto deviation = [&](int j, int position) -> double& {
        return deviations[static_cast<std::size_t>(j) * static_cast<std::size_t>(n) +
                          static_cast<std::size_t>(position)];
    };
    // Each variable's mean in its units of its range: a value is its
    // deviation plus it.
    double mean_in_units[most_variables] = {};
    for (int j = 0; j < k; ++j) {
        const double* x = work.column(j + 1);
        const int scale = scaling_exponent(x, n);
        double low = times_power_of_two(x[0], -scale), high = low;
        for (int i = 0; i < n; ++i) {
            low = std::min(low, times_power_of_two(x[i], -scale));
            high = std::max(high, times_power_of_two(x[i], -scale));
        }
        t.constant[j] = !(high > low);
        const int e = t.constant[j] ? 0 : std::ilogb(high - low);
        double sum = 0.0;
        const PowerOfTwo in_range_units(-e);
        for (int p = 0; p < n; ++p) {
            const double v = times_power_of_two(x[order[static_cast<std::size_t>(p)]], -scale);
            deviation(j, p) = in_range_units(v - low);
            sum += deviation(j, p);
        }
        const double m = t.constant[j] ? 0.0 : sum / n;
        mean_in_units[j] = std::ldexp(low, -e) + m;
        for (int p = 0; p < n; ++p) deviation(j, p) -= m;
        t.mean[j] = std::ldexp(low + std::ldexp(m, e), scale);
        double ss = 0.0;
        for (int p = 0; p < n; ++p) ss += deviation(j, p) * deviation(j, p);
        t.sd[j] = std::ldexp(std::sqrt(ss / (n - 1)), e + scale);
        // Without spread when essentially constant: its standard deviation
        // within the rounding of its mean (both in the scaled units).
        t.constant[j] =
            t.constant[j] ||
            essentially_constant(low + std::ldexp(m, e), std::ldexp(std::sqrt(ss / (n - 1)), e));
    }
    for (int a = 0; a < k; ++a) {
        for (int b = 0; b <= a; ++b) {
            double s = 0.0;
            for (int p = 0; p < n; ++p) s += deviation(a, p) * deviation(b, p);
            t.cross[a][b] = t.cross[b][a] = s;
        }
    }
    for (int a = 0; a < k; ++a) {
        t.r[a][a] = t.constant[a] ? Correlation::of(0.0)
                                  : Correlation{t.cross[a][a] / t.cross[a][a], 0.0, 2.0};
        for (int b = a + 1; b < k; ++b) {
            if (t.constant[a] || t.constant[b]) {
                t.r[a][b] = t.r[b][a] = Correlation::of(0.0);
                continue;
            }
            const double r = t.cross[a][b] / (std::sqrt(t.cross[a][a]) * std::sqrt(t.cross[b][b]));
            // 1 - r and 1 + r: from r where |r| <= 1/2 (neither subtraction
            // loses a digit there); nearer ±1 as half the sums of squares of
            // the differences and the sums of the standardised deviations
            // (2 - 2r and 2 + 2r exactly), which keep their digits.
            Correlation c = Correlation::of(r);
            if (std::fabs(r) > 0.5) {
                const double to_a = 1 / std::sqrt(t.cross[a][a]),
                             to_b = 1 / std::sqrt(t.cross[b][b]);
                // (Odd and even cases summed apart: two chains of additions
                // each instead of one, at twice the speed.)
                double minus[2] = {}, plus[2] = {};
                for (int p = 0; p < n; ++p) {
                    const double u = deviation(a, p) * to_a, v = deviation(b, p) * to_b;
                    minus[p % 2] += (u - v) * (u - v);
                    plus[p % 2] += (u + v) * (u + v);
                }
                c = {r, (minus[0] + minus[1]) / 2, (plus[0] + plus[1]) / 2};
            }
            // Whether every case lies on the line of b on a: the residual,
            // the value and the line's value there (in b's units of its
            // range). The first case off the line ends the search.
            const double slope = t.cross[a][b] / t.cross[a][a];
            bool on_line = true;
            for (int p = 0; p < n && on_line; ++p) {
                const double fit = slope * deviation(a, p);
                on_line = on_line_at(deviation(b, p) - fit, deviation(b, p) + mean_in_units[b],
                                     fit + mean_in_units[b]);
            }
            t.r[a][b] = t.r[b][a] = c;
            t.on_line[a][b] = on_line;
        }
    }
    return t;
}

// The first variable of no spread, or else the first perfectly correlated
// pair, writes its line; true when there is none.
bool variables_fit_the_tests(ReportWriter& report, const Table& t, int k,
                             const std::vector<std::string>& names) {
    static const Layout degenerate("(' Variable ', A12, ' is degenerate.')");
    static const Layout collinear("(' Variables ', A12, ' and ', A12, ' are collinear.')");
    auto name = [&](int i) -> const std::string& { return names[static_cast<std::size_t>(i)]; };
    // S(i, i) > 0 exactly when the values are not all equal.
    for (int i = 0; i < k; ++i) {
        if (t.constant[i]) {
            report.screen().begin_failure();
            report.line(degenerate, {name(i)});
            return false;
        }
    }
    // A pair is collinear when every case lies on the line of one on the
    // other as far as rounding can tell (C = 2A + 0.3 typed in decimal is
    // collinear to within 1E-32 as stored, but r comes out
    // .9999999999999998); the sums are taken in an order fixed by the
    // values, so the decision does not depend on the order of the cases.
    for (int i = 1; i < k; ++i) {
        for (int j = 0; j < i; ++j) {
            if (t.on_line[j][i]) {
                report.screen().begin_failure();
                report.line(collinear, {name(i), name(j)});
                return false;
            }
        }
    }
    return true;
}

}  // namespace

void dependent_correlations(ReportWriter& report, WorkArea& work, int n, int k,
                            const std::vector<std::string>& names) {
    static const Layout sample_size("(31X, 'Sample Size =', I5)");
    static const Layout mean_heading("(31X, 'Mean', 12X, 'SD')");
    static const Layout mean_line("(10X, A12, '   ', F11.4, '   ', F11.4)");
    static const Layout r_heading("(28X, 'Correlation Coefficients')");
    static const Layout r_names("(27X, A12, '   ', A12, '   ', A12)");
    static const Layout r_rows[3] = {
        Layout("(10X, A12, 6X, F7.4)"),
        Layout("(10X, A12, 6X, F7.4, 8X, F7.4)"),
        Layout("(10X, A12, 6X, F7.4, 8X, F7.4, 8X, F7.4)"),
    };
    static const Layout test_heading("(2X, 'H0:', 62X, 'P-value')");
    static const Layout test_line(
        "(4X, 'r(', A12, ',', A12, ') = r(', A12, ',', A12, ')', 5X, F6.4)");

    // The leading blank is the line's carriage control; without it the
    // sentence would lose its first letter.
    static const Layout too_few("(' There are fewer than 4 observations.')");
    if (n < 4) {
        report.screen().begin_failure();
        report.line(too_few, {});
        return;
    }
    Table t = moments(work, n, k);
    if (!variables_fit_the_tests(report, t, k, names)) return;
    auto name = [&](int i) -> const std::string& { return names[static_cast<std::size_t>(i)]; };

    report.line(sample_size, {n}, 0);
    report.line(mean_heading, {}, 1);
    for (int i = 0; i < k; ++i) report.line(mean_line, {name(i), t.mean[i], t.sd[i]});
    report.line(r_heading, {}, 1);
    Items heading;
    for (int i = 0; i < k - 1; ++i) heading.emplace_back(name(i));
    report.line(r_names, heading);
    for (int i = 1; i < k; ++i) {
        Items row{name(i)};
        for (int j = 0; j < i; ++j) row.emplace_back(t.r[i][j].r);
        report.line(r_rows[i - 1], row);
    }
    report.line(test_heading, {}, 1);

    // r(i, j) with the variables numbered from 1, as in the hypothesis lines.
    auto r = [&](int i, int j) { return t.r[i - 1][j - 1]; };
    auto line = [&](int a, int b, int c, int d, const ZTest& test) {
        report.line(test_line,
                    {name(a - 1), name(b - 1), name(c - 1), name(d - 1), Probability{test.p}});
    };
    if (k == 3) {
        line(2, 1, 3, 1, overlap_test(r(1, 2), r(1, 3), r(2, 3), n));
        line(1, 2, 3, 2, overlap_test(r(1, 2), r(2, 3), r(1, 3), n));
        line(1, 3, 2, 3, overlap_test(r(1, 3), r(2, 3), r(1, 2), n));
    } else {
        line(1, 2, 3, 4, disjoint_test(r(1, 2), r(1, 3), r(1, 4), r(2, 3), r(2, 4), r(3, 4), n));
        line(1, 3, 2, 4, disjoint_test(r(1, 3), r(1, 2), r(1, 4), r(2, 3), r(3, 4), r(2, 4), n));
        line(1, 4, 2, 3, disjoint_test(r(1, 4), r(1, 2), r(1, 3), r(2, 4), r(3, 4), r(2, 3), n));
    }
}

}  // namespace tavrin
