// Data far from 1 in magnitude, brought near it by a power of two. Sums of
// squares and products of values beyond about 1E154 overflow, and of values
// below about 1E-154 vanish; multiplying by a power of two is exact, so a
// statistic computed on the scaled values is the statistic of the data once
// it is scaled back.
#pragma once

#include <cmath>

namespace tavrin {

// v times 2^e (exact unless it leaves the range of the reals). Ordinary data
// have e = 0 and are passed through without a call: this is in the inner
// loops of the sums.
inline double times_power_of_two(double v, int e) {
    return e == 0 ? v : std::ldexp(v, e);
}

// Multiplication by 2^e with the factor formed once, for loops over many
// values: when 2^e is itself a double, v times it is the correctly rounded
// v·2^e, as ldexp gives it.
class PowerOfTwo {
public:
    explicit PowerOfTwo(int e)
        : e_(e), factor_(std::ldexp(1.0, e)), exact_(e >= -1074 && e <= 1023) {}
    double operator()(double v) const { return exact_ ? v * factor_ : std::ldexp(v, e_); }

private:
    int e_;
    double factor_;
    bool exact_;
};

// The largest magnitude among the finite values (0 when there is none).
double largest_finite_magnitude(const double* x, int n);

// The power of two e such that the values times 2^-e lie near 1, or 0 when
// the largest magnitude is already within 2^-200 .. 2^200 (ordinary data are
// left exactly as they are) or there is nothing to scale.
int scaling_exponent(const double* x, int n);

// One exponent for two sets of values in the same units (both scaled alike):
// that of the values of both.
int scaling_exponent(const double* x, int n, const double* y, int m);

// v times 2^e, or the largest finite value of its sign when that is beyond
// the reals: for values that are plotted, which must be finite. (A report
// field takes the infinite value itself, which prints as asterisks, as any
// value too large for its field.)
double scale_up_finite(double v, int e);

// x[i] times 2^-e for every i.
void scale_down(double* x, int n, int e);

}  // namespace tavrin
