// The ACE estimation (Breiman and Friedman 1985, "Estimating optimal
// transformations for multiple regression and correlation", JASA 80): the
// transformations of a response and of its predictors that maximise R² of the
// additive model, found by alternating conditional expectations.
#pragma once

#include "output/report_writer.h"
#include "procedures/ace/smoothers.h"

namespace tavrin::ace {

inline constexpr int max_predictors = 10;
inline constexpr int max_iterations = 20;
// The convergence tolerance δ on R², a single-precision constant.
inline constexpr double tolerance = static_cast<double>(0.001f);
// Columns of the scratch matrix: five of the estimation's own, then the
// seven of the smoothers.
inline constexpr int scratch_columns = 12;

// Error codes of estimate_ace besides 0 (success).
inline constexpr int error_no_weight = 1;        // the weights sum to 0 or less
inline constexpr int error_constant_y = 2;       // the response has no variance
inline constexpr int error_constant_ty = 3;      // its transformation has none
inline constexpr int error_unused_response = 4;  // the response's code is 0
inline constexpr int error_no_predictor = 5;     // every predictor's code is 0
inline constexpr int error_bad_code = 6;         // a code outside -5 .. 5
inline constexpr int error_not_computable = 7;   // values too large, or not numbers
// Ctrl-C stopped the iterations at the start of an inner or outer pass; no
// message is written here.
inline constexpr int stopped_by_interrupt = 8;

// The arrays of one estimation: n cases, p predictors (1 to 10).
struct Arrays {
    int p = 0;
    int n = 0;
    Columns x;  // predictor i in column i
    const double* y = nullptr;
    const double* w = nullptr;
    const int* codes = nullptr;  // codes[0..p-1] the predictors', codes[p] the response's
    Columns tx;            // predictor i's transformation in column i (in: for a negative code)
    double* ty = nullptr;  // the response's transformation (in: for a negative code)
    Columns z;             // the 12 scratch columns
    int* order = nullptr;  // (p + 1) * n: the cases in order of each variable
};

struct Result {
    double rsq = 0.0;
    int error = 0;
    // What the estimation did: outer iterations, inner (backfitting) passes
    // and calls of smooth_by_code, for the timings of bench/.
    int iterations = 0;
    int inner_passes = 0;
    int smooths = 0;
};

// Transformation codes: 0 not used (its transformation is 0), 1 unconstrained,
// 2 periodic, 3 monotone, 4 linear, 5 categorical; a negative code starts from
// the caller's transformation instead of the raw values. Writes its errors and
// the R² of each iteration to the screen (the iteration lines also to the
// report file); `span` is that of smooth_by_code.
Result estimate_ace(const Arrays& a, double tolerance, double span, ReportWriter& report);

// Singleton's quicksort (CACM Algorithm 347, 1969): v[0..n-1] ascending with
// companion[] moved in step. Median-of-three partitioning and straight
// insertion for short segments; ties end in the order this gives.
void singleton_sort(double* v, int* companion, int n);

}  // namespace tavrin::ace
