// The decisions that a quantity is zero as far as the data can tell: no
// spread, a line through every point, equal slopes, equal candidates, a zero
// residual. Each kind is decided here, by one rule: the quantity counts as
// zero only when it lies within a few units of rounding of its own terms,
// never within a bound that grows with the number of cases or with the
// largest value of the data. A quantity a thousand units of rounding above
// its terms is data, however small.
#pragma once

#include <cmath>
#include <limits>

namespace tavrin {

// One unit of rounding of a double, relative to its value.
inline constexpr double rounding_unit = std::numeric_limits<double>::epsilon();

// How many units of rounding a quantity formed from its terms by a few
// operations may carry: ten, as in R's t.test, which takes data to be
// "essentially constant" when their spread is below ten units of their mean.
inline constexpr double rounding_units = 10;

// |quantity| within rounding_units of `terms`, the size of what it was
// formed from (for a residual y - a - b·x, |y| + |a| + |b·x| in whatever
// units the computation used).
inline bool within_rounding(double quantity, double terms) {
    return std::fabs(quantity) <= rounding_units * rounding_unit * std::fabs(terms);
}

// Values (a variable, or the differences of paired values) without spread:
// their standard deviation within ten units of rounding of their mean (the
// size of the values it is formed from), or no spread at all. (R's t.test
// compares the standard error, which shrinks as the cases grow in number;
// the spread of the values themselves does not.)
inline bool essentially_constant(double mean, double standard_deviation) {
    return standard_deviation == 0.0 || within_rounding(standard_deviation, mean);
}

// A point on a line as far as the data can tell: its residual within the
// rounding of the point's value and of the line's value there (the stored
// value carries rounding of its own size, whatever its distance from the
// mean), in the units the computation used.
inline bool on_line_at(double residual, double value, double fitted) {
    return within_rounding(residual, std::fabs(value) + std::fabs(fitted));
}

// Two quantities of one kind (two slopes, two candidate fits) that differ
// by no more than their own rounding: equal.
inline bool equal_within_rounding(double a, double b) {
    return within_rounding(a - b, std::fabs(a) + std::fabs(b));
}

}  // namespace tavrin
