// The means of n pairs (x, y) and the sums of squares and products of their
// deviations: what every correlation and least-squares line here starts from.
//
// The sums are formed so that neither an offset of the data nor their scale
// costs digits: deviations are taken from a central data value (exact for
// data on a common grid, whatever their offset), their mean is removed with
// a correction pass, and values far from 1 in magnitude are brought near it
// by a power of two (exact) before anything is squared.
#pragma once

#include <cfloat>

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
    // The magnitude of the terms a deviation is formed from (scaled units):
    // |value - central value| + |mean difference|. Its rounding is a few ε
    // of this, whatever the deviation itself comes to.
    double term_size_x(double x) const;
    double term_size_y(double y) const;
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

// False when all n values are equal. A variable of equal values can still
// have a variance of rounding dust: 0.1 three times has a mean of
// 0.10000000000000002.
bool varies(const double* v, int n);

// Rounding of a sum of n terms, each formed from data values and means by a
// few roundings: a computed sum of n such terms lies within
// rounding_bound(n) times the sum of their magnitudes of its exact value
// (the standard bound (n - 1)·ε for the summation plus a few ε for forming
// each term, doubled for safety). A quantity that is no larger than this is
// zero as far as the data can tell.
inline double rounding_bound(int n) {
    return 2 * (n + 4) * DBL_EPSILON;
}

// True when the residual r = dy - b·dx of a point, computed from its
// deviations and a slope b that was itself computed from n such points, is
// within the rounding of the terms that make it up: the point lies on the
// line as far as the computation can tell. size is the magnitude of those
// terms, size_y + |b|·size_x (PairSums::term_size_x, term_size_y: the point's
// difference from the central value and the mean difference); the bound is
// rounding_bound(n) times it (the slope's own relative error is of that
// order, and so is its effect on b·dx).
inline bool residual_is_rounding(double r, double size, int n) {
    return (r < 0 ? -r : r) <= rounding_bound(n) * size;
}

}  // namespace tavrin
