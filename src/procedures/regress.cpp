// The regression effect: the paired t test of equal means, and Pitman's (1939)
// and Morgan's (1939) test of equal variances of paired measurements, the t
// test of zero correlation between their sum and difference, written in the
// two standard deviations and the correlation.
#include "procedures/regress.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "numeric/probability.h"
#include "numeric/rounding.h"
#include "numeric/scaling.h"
#include "procedures/pair_sums.h"

namespace tavrin {

namespace {

// The two-sided P value of t on df degrees of freedom; 1 when it cannot be had.
double two_sided_p(double t, int df) {
    const double f = t * t;
    double p = 1.0;
    if (df < 1 || std::isnan(f) || f_upper_tail(f, 1, df, p) != BetaStatus::ok) return 1.0;
    return p;
}

}  // namespace

RegressionEffect regression_effect(const double* post, const double* pre, int n) {
    RegressionEffect e;
    // One case has no spread to measure: its divisor n - 1 is zero.
    if (n < 2) {
        e.degenerate = true;
        return e;
    }
    const double count = n;
    // The sums of the values brought near 1 by powers of two (so that their
    // squares neither overflow nor vanish) and about central values (so that
    // an offset costs no digits); the statistics are taken back to the
    // data's units for the report (one beyond the reals prints as asterisks,
    // as the true value would).
    const int ep = scaling_exponent(post, n);
    const int eq = scaling_exponent(pre, n);
    const PairSums sums = pair_sums(post, pre, n, ep, eq);
    const double var_post = sums.sxx / (count - 1);
    const double var_pre = sums.syy / (count - 1);
    // A measurement without spread (essentially constant: its standard
    // error within the rounding of its mean) is degenerate, whatever
    // rounding leaves of its computed variance.
    if (x_essentially_constant(sums, n) || y_essentially_constant(sums, n)) {
        e.degenerate = true;
        return e;
    }
    e.mean_post = sums.mean_x;
    e.mean_pre = sums.mean_y;
    e.var_post = std::ldexp(var_post, 2 * ep);
    e.var_pre = std::ldexp(var_pre, 2 * eq);
    const double sd_post = std::sqrt(var_post);
    const double sd_pre = std::sqrt(var_pre);
    e.sd_post = std::ldexp(sd_post, ep);
    e.sd_pre = std::ldexp(sd_pre, eq);
    const double sxy = covariance_is_rounding(sums) ? 0.0 : sums.sxy;
    e.r = std::clamp(sxy / (count - 1) / (sd_pre * sd_post), -1.0, 1.0);

    // The differences PRE - POST and the sums PRE + POST, in the units of
    // both measurements brought near 1 together.
    const int common = scaling_exponent(post, n, pre, n);
    std::vector<double> differences(static_cast<std::size_t>(n)),
        totals(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double p = times_power_of_two(pre[i], -common);
        const double q = times_power_of_two(post[i], -common);
        differences[static_cast<std::size_t>(i)] = p - q;
        totals[static_cast<std::size_t>(i)] = p + q;
    }
    const CentredSums d = centred_sums(differences.data(), n, 0);
    const double var_diff = d.sum_of_squares / (count - 1);

    // The cases lie on a line, |r| = 1, when every residual of PRE on POST
    // is within the rounding of its own terms; and the differences are
    // essentially constant when their standard error is within the rounding
    // of their mean (POST = PRE + 10, give or take the last bit). Either way
    // the data are the perfectly correlated case: both tests t = 0, P = 1.
    const LineResiduals line = line_residuals(sums, sxy / sums.sxx, post, pre, n);
    if (line.on_line) e.r = sxy < 0 ? -1.0 : 1.0;
    if (line.on_line || essentially_constant(d.mean, std::sqrt(var_diff))) return e;

    // The paired t test from the differences themselves: their variance is
    // var_pre - 2·cov + var_post, but that subtraction loses the digits in
    // which nearly equal differences differ.
    e.t_means = d.mean * std::sqrt(count) / std::sqrt(var_diff);
    e.p_means = two_sided_p(e.t_means, n - 1);
    if (n >= 3 && varies(totals.data(), n)) {
        // Pitman's and Morgan's t is the t of the correlation of the sums
        // with the differences (0.5·(s_pre/s_post - s_post/s_pre) over
        // sqrt(1 - r²) is the same quantity, but its difference of two
        // ratios cancels where the spreads are nearly equal): r·sqrt(n - 2)
        // / sqrt(1 - r²), 1 - r² from the residuals of the differences on
        // the sums. Positive when PRE spreads more.
        const PairSums sd = pair_sums(totals.data(), differences.data(), n);
        const LineResiduals about =
            line_residuals(sd, sd.sxy / sd.sxx, totals.data(), differences.data(), n);
        const double r_sd = covariance_is_rounding(sd) ? 0.0 : sd.sxy / std::sqrt(sd.sxx * sd.syy);
        const double unexplained = std::min(1.0, about.sum_of_squares / sd.syy);
        e.t_vars = r_sd * std::sqrt(count - 2) / std::sqrt(unexplained);
        if (!std::isfinite(e.t_vars)) e.t_vars = std::copysign(DBL_MAX, r_sd);
        e.p_vars = two_sided_p(e.t_vars, n - 2);
    }
    return e;
}

RegressionEffect regress(ReportWriter& report, const double* post, const double* pre, int n,
                         const std::string& post_name, const std::string& pre_name) {
    static const Layout degenerate("(' The data set is degenerate.')");
    static const Layout ceases("(' Processing ceases.')");
    static const Layout names("(35X, A12, 5X, A12)");
    static const Layout mean("(14X, 'Mean     ', 11X, F12.3, 6X, F12.3)");
    static const Layout variance("(14X, 'Variance ', 11X, F12.3, 6X, F12.3)");
    static const Layout deviation("(14X, 'Standard deviation  ', F12.3, 6X, F12.3)");
    static const Layout correlation("(14X, 'Pearson correlation ', 14X, F6.4)");
    static const Layout heading("(39X, 't', 7X, 'df', 7X, 'P')");
    static const Layout means("(16X, 'Equal means', 7X, F9.3, '  ', I4, 3X, F6.4)");
    static const Layout variances("(16X, 'Equal variances   ', F9.3, '  ', I4, 3X, F6.4)");

    const RegressionEffect e = regression_effect(post, pre, n);
    if (e.degenerate) {
        report.screen().begin_failure();
        report.line(degenerate, {});
        report.line(ceases, {});
        return e;
    }
    report.line(names, {post_name, pre_name}, 1, 0);
    report.line(mean, {e.mean_post, e.mean_pre});
    report.line(variance, {e.var_post, e.var_pre});
    report.line(deviation, {e.sd_post, e.sd_pre});
    report.line(correlation, {e.r}, 0, 1);
    report.line(heading, {});
    report.line(means, {e.t_means, n - 1, Probability{e.p_means}});
    report.line(variances, {e.t_vars, n - 2, Probability{e.p_vars}}, 0, 1);
    return e;
}

void derived_variables(const double* post, const double* pre, int n, const RegressionEffect& effect,
                       double* sum, double* diff, double* adjdiff) {
    for (int i = 0; i < n; ++i) {
        sum[i] = pre[i] + post[i];
        diff[i] = post[i] - pre[i];
        adjdiff[i] = post[i] - effect.r * (pre[i] - effect.mean_pre) - effect.mean_pre;
    }
}

}  // namespace tavrin
