// 2PHASE and ZERO: continuous two-phase (broken-stick) regression, with the
// change point searched over every split of the x-sorted cases, and its
// refits with the slope of one segment fixed at zero.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/report_writer.h"
#include "plots/graphics_plots.h"

namespace tavrin {

// Running means and corrected sums of squares and products of a group of
// cases.
struct GroupSums {
    double mean_x = 0.0;
    double mean_y = 0.0;
    double sxx = 0.0;
    double syy = 0.0;
    double sxy = 0.0;
    int count = 0;
};

// Adds one case to the group by the updating formulas (Welford 1962).
void accumulate_case(double x, double y, GroupSums& group);

// How one variable is measured for the fit: a value is origin + u * 2^exponent.
// The origin is a data value near the middle, so that differences keep every
// digit the data have however far they lie from 0, and u is brought to unit
// size by powers of two (exact), so that the sums of the fit, which reach the
// eighth power of u in the join coefficients, neither overflow nor underflow
// and every statistic that does not depend on the units comes out the same
// whatever the units are.
struct TwoPhaseAxis {
    double origin = 0.0;
    int data_exponent = 0;  // the scaling of the raw values, before the origin is taken off
    int unit_exponent = 0;  // the scaling of the differences from the origin
    int exponent() const { return data_exponent + unit_exponent; }
};

// The totals of all cases, which ZERO uses again: the axes, and the means
// and corrected sums of u (for x) and v (for y).
struct TwoPhaseTotals {
    TwoPhaseAxis x_axis;
    TwoPhaseAxis y_axis;
    double n = 0.0;
    double mean_x = 0.0;
    double mean_y = 0.0;
    double sxx = 0.0;
    double syy = 0.0;
    double sxy = 0.0;
};

// The values u of n raw values on an axis.
void axis_values(const double* raw, int n, const TwoPhaseAxis& axis, double* u);

// Where the reports go: the report writer, the MONITOR setting, the
// graphics plot's context when the host has graphics, and the plot files'
// when the report goes to a file.
struct TwoPhaseOutput {
    ReportWriter& report;
    bool monitor = false;
    std::optional<GraphicsContext> graphics;
    std::optional<PlotFileContext> plot_files = std::nullopt;
};

// The names of the two variables as stored (12 characters).
struct TwoPhaseNames {
    std::string_view y;
    std::string_view x;
};

// 2PHASE on n cases (x[i], y[i]), which it sorts by x in place. Writes the
// report, or the message that ends it (nothing when Ctrl-C stops it). True
// on success, with the totals that ZERO needs.
bool fit_two_phase(const TwoPhaseOutput& out, double* x, double* y, int n,
                   const TwoPhaseNames& names, TwoPhaseTotals& totals);

// ZERO R and ZERO L on the x-sorted cases and totals of a successful 2PHASE.
void refit_zero_right(const TwoPhaseOutput& out, const double* x, const double* y, int n,
                      const TwoPhaseNames& names, const TwoPhaseTotals& totals);
void refit_zero_left(const TwoPhaseOutput& out, const double* x, const double* y, int n,
                     const TwoPhaseNames& names, const TwoPhaseTotals& totals);

// What ZERO refits: the sorted cases, n, totals and names of the last
// successful 2PHASE, held apart from the work area so that commands
// gathering other data in between cannot change them. The arrays are sized
// once, for the 4200 cases 2PHASE can take.
struct TwoPhaseData {
    std::vector<double> x;  // n cases, held from the first 2PHASE on
    std::vector<double> y;
    int n = 0;
    TwoPhaseTotals totals;
    std::string y_name;
    std::string x_name;

    void keep(const double* sorted_x, const double* sorted_y, int cases,
              const TwoPhaseTotals& kept_totals, const TwoPhaseNames& names);
    TwoPhaseNames names() const { return {y_name, x_name}; }
};

}  // namespace tavrin
