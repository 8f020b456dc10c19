// The means of n pairs (x, y) and the sums of squares and products of their
// deviations: what every correlation and least-squares line here starts from.
//
// The sums are formed so that neither an offset of the data nor their scale
// costs digits: deviations are taken from a central data value (exact for
// data on a common grid, whatever their offset), their mean is removed with
// a correction pass, and values far from 1 in magnitude are brought near it
// by a power of two (exact) before anything is squared.
#pragma once

namespace tavrin {

struct PairSums {
    // In the data's own units.
    double mean_x = 0, mean_y = 0;
    // Sums over the cases of dx², dy² and dx·dy, where dx and dy are the
    // deviations from the means of the scaled values x·2^-exponent_x and
    // y·2^-exponent_y. abs_xy is the sum of |dx·dy|: the size of the terms
    // that make up sxy, which bounds its rounding error.
    double sxx = 0, syy = 0, sxy = 0, abs_xy = 0;
    int exponent_x = 0, exponent_y = 0;
    // What the deviations are taken from, in the scaled units: a central
    // data value, and the mean of the values' differences from it.
    double central_x = 0, central_y = 0, mean_dx = 0, mean_dy = 0;

    // The deviation of one value from its mean, in the scaled units.
    double deviation_x(double x) const;
    double deviation_y(double y) const;
};

// Unscaled sums (both exponents 0). n >= 1.
PairSums pair_sums(const double* x, const double* y, int n);

// The sums of the values x·2^-ex and y·2^-ey (exponents from
// scaling_exponent, numeric/scaling.h); the means are given back in the
// data's units. n >= 1.
PairSums pair_sums(const double* x, const double* y, int n, int ex, int ey);

// The same sums of one variable: its mean (data units) and the sum of
// squared deviations of the values v·2^-e from it.
struct CentredSums {
    double mean = 0;
    double sum_of_squares = 0;
};
CentredSums centred_sums(const double* v, int n, int e);

// Values without spread as far as their rounding can tell: essentially
// constant (numeric/rounding.h), their SD within the rounding of their
// mean, whatever the last bits of the values leave of their variance. One
// value has no spread. n >= 1.
bool without_spread(const double* v, int n);

// Ascending values that take two values as far as their rounding can tell:
// they split into a run below and a run above, each without spread. n >= 2.
bool two_values_without_spread(const double* sorted, int n);

// False when all n values are equal. A variable of equal values can still
// have a variance of rounding dust: 0.1 three times has a mean of
// 0.10000000000000002.
bool varies(const double* v, int n);

// Whether x (or y) has no spread: essentially constant (its standard
// deviation from Sxx within the rounding of its mean, numeric/rounding.h),
// whatever rounding leaves of its computed sum of squares.
bool x_essentially_constant(const PairSums& s, int n);
bool y_essentially_constant(const PairSums& s, int n);

// A covariance that is zero as far as its terms can tell: the sum of the
// products dx·dy within the rounding of the sum of their magnitudes. Smaller
// values are dust that an offset or a reordering of the data would change.
bool covariance_is_rounding(const PairSums& s);

// The residuals dy - b·dx of the regression of y on x through the means with
// slope b (in the scaled units of the sums): their sum of squares, from
// every residual, and whether every point lies on the line as far as the
// data can tell (on_line_at: each residual within the rounding of the
// point's value and the line's value there). Then the sum is 0: it is never
// made of some residuals alone.
struct LineResiduals {
    double sum_of_squares = 0;
    bool on_line = false;
};
LineResiduals line_residuals(const PairSums& s, double slope, const double* x, const double* y,
                             int n);

}  // namespace tavrin
