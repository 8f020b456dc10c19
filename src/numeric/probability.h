// The probability functions behind the reports' P values and critical values:
// normal tail area and quantile, log gamma, the incomplete beta ratio, its
// inverse and the F upper tail. Pure functions of 64-bit reals.
#pragma once

namespace tavrin {

// Why an incomplete beta computation gave no result. The numbers are the
// return codes the program has always used for these faults; 42 and 52 are
// the safety stops of the two iterations, which the arguments of degrees of
// freedom and probabilities never reach.
enum class BetaStatus {
    ok = 0,
    bad_shape = 40,             // incomplete beta: p or q not a positive finite number
    x_outside_unit = 41,        // incomplete beta: x not in [0, 1]
    series_not_converged = 42,  // incomplete beta: the series ran past its term limit
    inverse_bad_shape = 50,     // inverse: p or q not a positive finite number
    a_outside_unit = 51,        // inverse: a not in [0, 1]
    newton_not_converged = 52,  // inverse: the Newton steps ran past their limit
};

// P(Z > x) when upper is set, P(Z < x) otherwise, Z standard normal. Exactly 0
// (or 1) far in the tails.
double normal_tail(double x, bool upper);

// z with P(Z < z) = p; 0 for p within 1E-20 of 0 or 1.
double normal_quantile(double p);

// ln Γ(x) for x > 0; 0 for x <= 0.
double log_gamma(double x);

// The largest p + q of the published series: that of a t or F with the 8400
// degrees of freedom of the default work area. Beyond it (a larger work
// area) the ratio comes from its continued fraction, and the inverse is
// carried to full precision: the series' stopping rule and the inverse's
// absolute accuracy of 1E-7 in x leave errors in the third decimal of a P
// value or a critical t with a million degrees of freedom.
inline constexpr double largest_series_shapes = 4200.5;

// The regularised incomplete beta ratio I_x(p, q) for x in [0, 1], p, q > 0.
// result is written only when the status is ok.
BetaStatus incomplete_beta(double x, double p, double q, double& result);

// P(F(d1, d2) > f) for f >= 0; a two-sided t test with d degrees of freedom is
// f_upper_tail(t², 1, d). result is written only when the status is ok.
BetaStatus f_upper_tail(double f, double d1, double d2, double& result);

// x with I_x(p, q) = a, for a in [0, 1], p, q > 0. result is written only when
// the status is ok.
BetaStatus inverse_incomplete_beta(double a, double p, double q, double& result);

}  // namespace tavrin
