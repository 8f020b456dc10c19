// The regression effect: the paired t test of equal means, and Pitman's (1939)
// and Morgan's (1939) test of equal variances of paired measurements, the t
// test of zero correlation between their sum and difference, written in the
// two standard deviations and the correlation.
#include "procedures/regress.h"

#include <cmath>

#include "numeric/probability.h"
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
    const PairSums sums = pair_sums(post, pre, n);
    e.mean_post = sums.mean_x;
    e.mean_pre = sums.mean_y;
    e.var_post = sums.sxx / (count - 1);
    e.var_pre = sums.syy / (count - 1);
    const double cov = sums.sxy / (count - 1);
    // A sum of squares that overflowed measures nothing either.
    if (!(e.var_pre > 0.0) || !(e.var_post > 0.0) || !std::isfinite(e.var_pre) ||
        !std::isfinite(e.var_post) || !std::isfinite(cov)) {
        e.degenerate = true;
        return e;
    }
    e.sd_post = std::sqrt(e.var_post);
    e.sd_pre = std::sqrt(e.var_pre);
    // The product of the variances as written, unless it leaves the range of
    // the reals (tiny or huge spreads); then the product of the standard deviations.
    const double product = e.var_pre * e.var_post;
    e.r = cov / (std::isnormal(product) ? std::sqrt(product) : e.sd_pre * e.sd_post);

    if (std::fabs(e.r) < 1.0) {
        // The variance of the differences; rounding may leave it at zero when
        // r is within a hair of 1 and the spreads are equal.
        const double var_diff = e.var_pre - 2 * cov + e.var_post;
        if (var_diff > 0.0) {
            e.t_means = (e.mean_pre - e.mean_post) * std::sqrt(count) / std::sqrt(var_diff);
            e.p_means = two_sided_p(e.t_means, n - 1);
        }
        if (n >= 3) {
            e.t_vars = 0.5 * (e.sd_pre / e.sd_post - e.sd_post / e.sd_pre) * std::sqrt(count - 2) /
                       std::sqrt(1 - e.r * e.r);
            e.p_vars = two_sided_p(e.t_vars, n - 2);
        }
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
