// The Johnson-Neyman technique (Johnson and Neyman 1936) for two groups and
// one carrier: the region of the carrier where the squared difference of the
// two fitted lines stays below the upper alpha point of F(1, n - 4) times its
// estimated variance.
#include "procedures/johnson_neyman.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>

#include "numeric/probability.h"
#include "numeric/rounding.h"
#include "numeric/scaling.h"
#include "numeric/sort.h"
#include "procedures/pair_sums.h"

namespace tavrin {

namespace {

struct Region {
    bool exists = false;
    double low = 0.0;
    double high = 0.0;
};

bool all_finite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// b1 - b2, or exactly 0 when the slopes are equal as far as their own
// rounding can tell: equal slopes give F = 0 and, with lines that fit
// perfectly, A = 0.
double slope_difference(const GroupRegression& one, const GroupRegression& two) {
    return equal_within_rounding(one.slope, two.slope) ? 0.0 : one.slope - two.slope;
}

// The roots of A X^2 + 2 B X + C = 0 for the two lines and the critical
// multiple k of the pooled residual variance. The quadratic is solved in the
// carrier measured from x0 = group 1's carrier mean, X = x0 + X', where the
// lines' values at x0 (y mean + slope * (x0 - x mean)) take the place of the
// intercepts: the same roots, but an offset of the carrier no longer makes
// C the difference of two huge squares.
Region region_of_nonsignificance(const GroupRegression& one, const GroupRegression& two, double n,
                                 double n1, double n2, double k) {
    // The differences of the two groups' means from their central values
    // (data values, whose difference is exact) and mean differences.
    auto difference = [](double central1, double mean1, double central2, double mean2) {
        return (central1 - central2) + (mean1 - mean2);
    };
    const double x0 = one.x_mean;
    const double m1 = 0.0;
    const double m2 =
        difference(two.x_central, two.x_mean_difference, one.x_central, one.x_mean_difference);
    const double slopes = slope_difference(one, two);
    // Line 1 less line 2 at x0: y mean 1 - (y mean 2 + b2 (x0 - x mean 2)).
    const double intercepts =
        difference(one.y_central, one.y_mean_difference, two.y_central, two.y_mean_difference) +
        two.slope * m2;
    const double a = slopes * slopes - k * (1 / one.sxx + 1 / two.sxx);
    const double b = intercepts * slopes + k * (m1 / one.sxx + m2 / two.sxx);
    const double c =
        intercepts * intercepts - k * (n / (n1 * n2) + m1 * m1 / one.sxx + m2 * m2 / two.sxx);
    double discriminant = b * b - a * c;
    // Lines that fit perfectly (k = 0) give a discriminant of exactly zero in
    // theory; rounding of its two products must not lose the crossing point:
    // a discriminant within the rounding of its terms B² and A·C is 0.
    if (discriminant < 0 && within_rounding(discriminant, b * b + std::fabs(a * c))) {
        discriminant = 0;
    }
    Region region;
    if (!all_finite({a, b, c, discriminant}) || a == 0 || discriminant < 0) return region;
    const double d = std::sqrt(discriminant);
    const double first = (-b - d) / a;
    const double second = (-b + d) / a;
    if (!all_finite({first, second})) return region;
    region.exists = true;
    region.low = x0 + std::min(first, second);
    region.high = x0 + std::max(first, second);
    return region;
}

}  // namespace

bool group_regression(const double* x, const double* y, int n, GroupRegression& line) {
    // Deviations from central values: an offset of the data costs no digits.
    const PairSums sums = pair_sums(x, y, n);
    line.x_mean = sums.mean_x;
    line.y_mean = sums.mean_y;
    line.x_central = sums.central_x;
    line.x_mean_difference = sums.mean_dx;
    line.y_central = sums.central_y;
    line.y_mean_difference = sums.mean_dy;
    line.sxx = sums.sxx;
    line.syy = sums.syy;
    line.sxy = sums.sxy;
    // A carrier without spread (essentially constant; Sxx from the exact
    // deviations of equal values is exactly 0) has no slope.
    if (!(line.sxx > 0) || x_essentially_constant(sums, n)) return false;
    line.slope = line.sxy / line.sxx;
    line.intercept = line.y_mean - line.slope * line.x_mean;
    // The residual sum of squares (1 - Sxy²/(Sxx·Syy))·Syy, summed from the
    // residuals themselves: the subtraction of the formula leaves rounding
    // dust where the line fits perfectly. A group whose every point lies on
    // its line as far as rounding can tell has none.
    line.sse = line_residuals(sums, line.slope, x, y, n).sum_of_squares;
    return true;
}

void johnson_neyman(ReportWriter& report, double* y, double* x, double* g, int n,
                    const std::string& response_name, const std::string& carrier_name,
                    const std::string& grouping_name, double alpha) {
    static const Layout one_group("('  There is only one group.  Analysis terminated.')");
    static const Layout too_few("(' There must be at least 5 observations with at least')");
    static const Layout per_group("('    2 observations per group.')");
    static const Layout more_groups("('  There are more than two groups.  Analysis terminated.')");
    static const Layout constant("(1X, A12, ' takes on only 1 value for ', A12, ' = ', F6.1)");
    static const Layout response("(16X, 'Response  ', A12)");
    static const Layout carrier("(16X, 'Carrier   ', A12)");
    static const Layout grouping("(16X, 'Grouping  ', A12)");
    static const Layout groups("(36X, 'Group 1', 8X, 'Group 2')");
    static const Layout values("(35X, F7.1, 8X, F7.1)");
    static const Layout sizes("(17X, 'sample size', 11X, I3, 12X, I3)");
    static const Layout means("(17X, 'Carrier mean', 5X, F9.3, 6X, F9.3)");
    static const Layout intercepts("(17X, 'intercept', 8X, F9.3, 6X, F9.3)");
    static const Layout slopes("(17X, 'slope', 12X, F9.3, 6X, F9.3)");
    static const Layout slope_test(
        "(17X, 'Test of equal slopes [F(P)]', 4X, F7.2, ' (', F6.4, ')')");
    static const Layout perfect("(15X, 'Separate regression lines fit the data perfectly.')");
    static const Layout region_line(
        "(6X, F4.1, '% Confidence Region of Nonsignificance   (', F9.3, ', ', F9.3, ')')");
    static const Layout no_region(
        "(6X, F4.1, '% Confidence Region of Nonsignificance cannot be computed.')");

    sort_triples(g, x, y, n);
    const double g1 = g[0];
    const double g2 = g[n - 1];
    int n1 = 1;
    while (n1 < n && g[n1] == g1) ++n1;
    if (n1 == n) {
        report.screen().begin_failure();
        report.line(one_group, {});
        return;
    }
    const int n2 = n - n1;
    if (n1 < 2 || n2 < 2 || n < 5) {
        report.screen().begin_failure();
        report.line(too_few, {});
        report.line(per_group, {});
        return;
    }
    for (int i = n1; i < n; ++i) {
        if (g[i] != g2) {
            report.screen().begin_failure();
            report.line(more_groups, {});
            return;
        }
    }
    // Carrier and response far from 1 in magnitude are brought near it by
    // powers of two for the sums of squares, and the results taken back.
    const int ex = scaling_exponent(x, n);
    const int ey = scaling_exponent(y, n);
    scale_down(x, n, ex);
    scale_down(y, n, ey);
    GroupRegression one, two;
    if (!group_regression(x, y, n1, one)) {
        report.line(constant, {carrier_name, grouping_name, g1});
        return;
    }
    if (!group_regression(x + n1, y + n1, n2, two)) {
        report.line(constant, {carrier_name, grouping_name, g2});
        return;
    }

    const double df = n - 4;
    const double sse_separate = one.sse + two.sse;
    // SSE_par - SSE_sep, the residual sum of the parallel lines less that of
    // the separate ones, is (b1 - b2)²·Sxx1·Sxx2 / (Sxx1 + Sxx2): the same
    // quantity without subtracting two nearly equal sums, and exactly 0 for
    // equal slopes.
    const double slope_gap = slope_difference(one, two);
    const double extra = slope_gap * slope_gap * (one.sxx / (one.sxx + two.sxx)) * two.sxx;
    double f = 0.0;
    double p = 1.0;
    // Perfect fits are residuals of exactly 0 (group_regression).
    const bool tested = sse_separate > 0;
    if (tested) {
        f = extra * df / sse_separate;
        if (!std::isfinite(f)) f = 0.0;
        if (f_upper_tail(f, 1, df, p) != BetaStatus::ok) p = 1.0;
    }

    // The upper alpha point of F(1, df) from the incomplete beta ratio
    // I_x(df/2, 1/2) = alpha, and K, that point times the pooled residual variance.
    Region region;
    double x_c = 0.0;
    if (inverse_incomplete_beta(alpha, df / 2, 0.5, x_c) == BetaStatus::ok && x_c > 0) {
        const double f_c = df * (1 - x_c) / x_c;
        const double k = f_c * sse_separate / df;
        if (std::isfinite(k)) region = region_of_nonsignificance(one, two, n, n1, n2, k);
    }

    report.line(response, {response_name}, 1, 0);
    report.line(carrier, {carrier_name});
    report.line(grouping, {grouping_name});
    report.line(groups, {}, 1, 0);
    report.line(values, {g1, g2});
    report.line(sizes, {n1, n2}, 1, 0);
    auto in_x = [ex](double v) { return times_power_of_two(v, ex); };
    auto in_y = [ey](double v) { return times_power_of_two(v, ey); };
    auto slope = [ex, ey](double v) { return times_power_of_two(v, ey - ex); };
    report.line(means, {in_x(one.x_mean), in_x(two.x_mean)});
    report.line(intercepts, {in_y(one.intercept), in_y(two.intercept)});
    report.line(slopes, {slope(one.slope), slope(two.slope)});
    if (tested) {
        report.line(slope_test, {f, Probability{p}}, 1, 0);
    } else {
        report.line(perfect, {}, 1, 0);
    }
    const double confidence = 100 * (1 - alpha);
    if (region.exists) {
        report.line(region_line, {confidence, in_x(region.low), in_x(region.high)});
    } else {
        report.line(no_region, {confidence});
    }
}

}  // namespace tavrin
