// LOWESS: Cleveland's (1979) robust locally weighted regression smoother of
// a scatter of Y against X, shown as a plot with an optional listing.
#pragma once

#include <functional>

#include "procedures/fit_display.h"

namespace tavrin {

// The command: " Please stand by . . ." on the screen (where someone
// watches), x sorted carrying y, the smooth with the fraction and the number
// of robustness steps, the plot and, with MONITOR ON, the listing of x, y and
// the smoothed values. rw, res and ys are work columns of n values; on return
// the arrays are in x order and ys holds the smooth. Ctrl-C stops the smooth
// at its next fitted point, and nothing more is shown.
void run_lowess(const FitDisplay& display, double* x, double* y, double* rw, double* res,
                double* ys, int n, double fraction, int nsteps);

// The computation of the command without its report: x sorted carrying y,
// delta one percent of the x range, the smooth. False when `stop_requested`
// stopped it.
bool lowess_fit(double* x, double* y, double* rw, double* res, double* ys, int n, double fraction,
                int nsteps, const std::function<bool()>& stop_requested = nullptr);

// The smoother proper, for x ascending: nsteps + 1 passes, the first without
// robustness weights. Fits are made only at points more than delta beyond
// the last fitted one (those between are interpolated). On return ys holds
// the smooth, res the residuals of the last pass and rw the last robustness
// weights. False, with nothing computed, when x is not ascending; false
// also, with the smooth unfinished, when `stop_requested` (asked before each
// fit) says yes.
bool lowess_smooth(const double* x, const double* y, int n, double fraction, int nsteps,
                   double delta, double* ys, double* rw, double* res,
                   const std::function<bool()>& stop_requested = nullptr);

// The weighted straight-line fit at xs over the cases nleft..nright
// (1-based, extended to the right over ties with x(nright)), with tricube
// weights in w (scratch of n values) times rw when use_rw. ys_terms, when
// given, receives the size of the fitted value's terms, the sum over the
// window of |y(j)| times the size of its weight's terms (the weight itself,
// or with the straight-line correction the weight times 1 + |the
// correction|). False, with ys unchanged, when the weights sum to zero.
bool lowess_local_fit(const double* x, const double* y, int n, double xs, double& ys, int nleft,
                      int nright, double* w, bool use_rw, const double* rw,
                      double* ys_terms = nullptr);

}  // namespace tavrin
