// The smoothers of ACE: the conditional expectation of y given x (x sorted
// ascending, case weights w) by the kind of smooth a transformation code asks
// for. Everything works in place on the caller's arrays and allocates nothing.
#pragma once

namespace tavrin::ace {

// Values at or above this are missing to ACE: they sort last, are left out of
// the smooth and share one mean.
inline constexpr double exclusion_threshold = 1.0e20;
// The trial spans of the super smoother: tweeter, midrange, woofer.
inline constexpr double tweeter_span = 0.05;
inline constexpr double midrange_span = 0.2;
inline constexpr double woofer_span = 0.5;
// ε of the variance floor (ε · scale)², a single-precision constant.
inline constexpr double variance_floor_fraction = static_cast<double>(0.00103f);
// The fixed span of data sets under 40 cases, a single-precision constant;
// 0 (the span chosen at each point by cross-validation) from 40 cases on.
inline constexpr double small_data_span = static_cast<double>(0.4f);
inline constexpr int small_data_cases = 40;

// Transformation codes.
inline constexpr int code_unconstrained = 1;
inline constexpr int code_periodic = 2;
inline constexpr int code_monotone = 3;
inline constexpr int code_linear = 4;
inline constexpr int code_categorical = 5;

// Columns of n values, `stride` cells apart (columns of the work area).
struct Columns {
    double* base = nullptr;
    int stride = 0;
    // Column k, counted from 1.
    double* operator()(int k) const { return base + static_cast<long>(k - 1) * stride; }
};

// The seven scratch columns of the super smoother.
inline constexpr int smoother_scratch_columns = 7;

// The smooth of y against x by code k (1 unconstrained, 2 periodic in [0, 1],
// 3 monotone, 4 linear, 5 categorical) into smo. Values of x at or above the
// exclusion threshold form a tail that gets the weighted mean of its y. `span`
// is 0 (chosen locally) or a fixed span.
void smooth_by_code(int code, int n, const double* x, const double* y, const double* w, double* smo,
                    Columns scratch, double span);

// Friedman's (1984) super smoother with the bass control at 0: three
// running-lines smooths with the trial spans, the span chosen at each point by
// their smoothed cross-validation residuals. `periodicity` 2 wraps x over
// [0, 1]; a fixed `span` > 0 makes it one running-lines smooth.
void super_smoother(int n, const double* x, const double* y, const double* w, int periodicity,
                    double span, double* smo, Columns scratch);

// A local straight line over 2h + 1 neighbouring positions, updated as the
// window moves. |periodicity| 2 wraps the window around the ends; a positive
// periodicity also gives the cross-validation residuals (else `residuals` is
// not touched). A slope needs a weighted variance above `variance_floor`.
void running_lines(int n, const double* x, const double* y, const double* w, double span,
                   int periodicity, double variance_floor, double* smo, double* residuals);

// The least-squares non-decreasing fit of s[0..m-1], equal weights, by
// pooling adjacent violators.
void monotone_fit(double* s, int m);

// Replaces smo[0..m-1] by the closer (in least squares) of its increasing and
// its decreasing monotone fit; a tie goes to the decreasing fit. Uses scratch
// columns 1 and 2.
void closest_monotone(double* smo, int m, Columns scratch);

}  // namespace tavrin::ace
