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
#include "numeric/scaling.h"
#include "numeric/sort.h"

namespace tavrin {

namespace {

double fisher_z(double r) {
    return 0.5 * std::log((1 + r) / (1 - r));
}

// The test of r_a = r_b given the covariance term c of their Fisher z's.
ZTest pooled_z(double r_a, double r_b, double c, int n) {
    ZTest test;
    double spread = 2 - 2 * c;
    // A covariance term of 1 or more leaves the difference no variance:
    // the statistic cannot be computed.
    if (!(spread > 0)) return test;
    double z = (fisher_z(r_a) - fisher_z(r_b)) * std::sqrt((n - 3) / spread);
    if (!std::isfinite(z)) return test;
    test.z = z;
    test.p = std::min(1.0, 2 * normal_tail(std::fabs(z), true));
    return test;
}

double squared(double v) {
    return v * v;
}

}  // namespace

ZTest overlap_test(double r_a, double r_b, double r_c, int n) {
    double r = (r_a + r_b) / 2;
    double r2 = r * r;
    double psi = r_c * (1 - 2 * r2) - 0.5 * r2 * (1 - 2 * r2 - r_c * r_c);
    return pooled_z(r_a, r_b, psi / squared(1 - r2), n);
}

ZTest disjoint_test(double r_12, double r_13, double r_14, double r_23, double r_24, double r_34,
                    int n) {
    double r = (r_12 + r_34) / 2;
    double psi =
        0.5 * ((r_13 - r_23 * r) * (r_24 - r_23 * r) + (r_14 - r_13 * r) * (r_23 - r_13 * r) +
               (r_13 - r_14 * r) * (r_24 - r_14 * r) + (r_14 - r_24 * r) * (r_23 - r_24 * r));
    return pooled_z(r_12, r_34, psi / squared(1 - r * r), n);
}

namespace {

constexpr int most_variables = 4;

struct Table {
    double mean[most_variables] = {};
    double sd[most_variables] = {};
    bool constant[most_variables] = {};
    // S(i, j) of the deviations in their own units (below).
    double cross[most_variables][most_variables] = {};
    double r[most_variables][most_variables] = {};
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
    std::vector<double> deviations(static_cast<std::size_t>(n * k));
    auto deviation = [&](int j, int position) -> double& {
        return deviations[static_cast<std::size_t>(j * n + position)];
    };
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
        for (int p = 0; p < n; ++p) deviation(j, p) -= m;
        t.mean[j] = std::ldexp(low + std::ldexp(m, e), scale);
        double ss = 0.0;
        for (int p = 0; p < n; ++p) ss += deviation(j, p) * deviation(j, p);
        t.sd[j] = std::ldexp(std::sqrt(ss / (n - 1)), e + scale);
    }
    for (int a = 0; a < k; ++a) {
        for (int b = 0; b <= a; ++b) {
            double s = 0.0;
            for (int p = 0; p < n; ++p) s += deviation(a, p) * deviation(b, p);
            t.cross[a][b] = t.cross[b][a] = s;
        }
    }
    for (int a = 0; a < k; ++a) {
        for (int b = 0; b < k; ++b) {
            const bool spread = !t.constant[a] && !t.constant[b];
            t.r[a][b] = spread ? t.cross[a][b] / std::sqrt(t.cross[a][a] * t.cross[b][b]) : 0.0;
        }
    }
    return t;
}

// The first variable of no spread, or else the first perfectly correlated
// pair, writes its line; true when there is none.
bool variables_fit_the_tests(ReportWriter& report, const Table& t, int n, int k,
                             const std::vector<std::string>& names) {
    static const Layout degenerate("(' Variable ', A12, ' is degenerate.')");
    static const Layout collinear("(' Variables ', A12, ' and ', A12, ' are collinear.')");
    auto name = [&](int i) -> const std::string& { return names[static_cast<std::size_t>(i)]; };
    // S(i, i) > 0 exactly when the values are not all equal.
    for (int i = 0; i < k; ++i) {
        if (t.constant[i]) {
            report.line(degenerate, {name(i)});
            return false;
        }
    }
    // A correlation within the rounding of its sums of ±1 is perfect. Each
    // S(i, j) is a sum of n rounded products of deviations, in error by at
    // most about n u times the sum of the products' magnitudes (u = eps/2),
    // which is |S(i, j)| itself when |r| is near 1; r = S(i, j) /
    // sqrt(S(i, i) S(j, j)) adds three more roundings, so a correlation
    // that is exactly 1 is computed within (n + 2) eps of it. The bound 4 n
    // eps leaves a margin over that and is still far below any correlation
    // that data could show (C = 2A + 0.3 typed in decimal is collinear to
    // within 1E-32 as stored, but r comes out .9999999999999998). The sums
    // are taken in an order fixed by the values, so the decision does not
    // depend on the order of the cases.
    const double perfect = 1 - 4 * n * std::numeric_limits<double>::epsilon();
    for (int i = 1; i < k; ++i) {
        for (int j = 0; j < i; ++j) {
            if (std::fabs(t.r[i][j]) >= perfect) {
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
        report.line(too_few, {});
        return;
    }
    Table t = moments(work, n, k);
    if (!variables_fit_the_tests(report, t, n, k, names)) return;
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
        for (int j = 0; j < i; ++j) row.emplace_back(t.r[i][j]);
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
