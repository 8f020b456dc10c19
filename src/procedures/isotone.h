// ISOTONE: the weighted least-squares fit of Y by a non-decreasing function
// of X (isotonic regression), shown as a plot with an optional table.
#pragma once

#include <string_view>

#include "procedures/fit_display.h"

namespace tavrin {

// The columns of the command, n values each: y, x and the weights as
// gathered; the fitted values, the block ends and the saved weights are work
// columns. On return the data are in x order.
struct IsotoneColumns {
    double* y;
    double* x;
    double* weights;  // overwritten by the fit
    double* fitted;
    double* block_ends;
    double* saved_weights;
};

// The command: sort by x, save the weights, fit and report.
void isotonic_regression(const FitDisplay& display, const IsotoneColumns& columns, int n,
                         std::string_view weight_name);

// The computation of the command without its report: sort by x, save the
// weights, fit.
void fit_isotonic(const IsotoneColumns& columns, int n);

// Over each run of equal x, the weighted mean of y; y itself elsewhere. The
// fit of these values gives tied x one fitted value (the fit as a function
// of x), whatever order the sort left the tied cases in. pooled may be y.
void pool_tied_x(const double* x, const double* y, const double* weights, int n, double* pooled);

// The pool-adjacent-violators algorithm (Ayer et al. 1955; Barlow et al.
// 1972): blocks of consecutive cases merged on strict violations of order
// only. weights (positive) and block_ends are work space and are
// overwritten; y may be the same array as fitted.
void pool_adjacent_violators(const double* y, double* weights, int n, double* fitted,
                             double* block_ends);

// With MONITOR ON the table of x, y, the fitted value and the weight; then
// the plot.
void report_isotonic(const FitDisplay& display, const double* x, const double* y,
                     const double* saved_weights, const double* fitted, int n,
                     std::string_view weight_name);

}  // namespace tavrin
