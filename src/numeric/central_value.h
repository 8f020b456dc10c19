// Values to measure data from, so that a large common part of the values
// costs none of the digits in which they differ. Both are data values:
// differences from them are exact for data that share a binary grid.
#pragma once

namespace tavrin {

// The value among v[0..n-1] nearest to their mean (the smaller of two equally
// near). n >= 1.
double value_nearest_mean(const double* v, int n);

// The lower median of x (a data value: differences from it are exact for
// data that share a binary grid) when the data lie farther from 0 than they
// spread, so that measuring from it keeps digits; otherwise 0, and ordinary
// data are computed on as they are. scratch holds n values.
double central_value(const double* x, int n, double* scratch);

}  // namespace tavrin
