// STRUCTURE: the relation of two variables that are both measured with
// error. Both least-squares regressions with their confidence intervals, and
// the structural relation for a given ratio of error variances with an
// approximate interval for its slope; a scatter plot and a residual plot.
// COMPARE runs the same computation inside its own report.
#pragma once

#include <string_view>

#include "output/report_writer.h"
#include "plots/graphics_plots.h"
#include "procedures/pair_sums.h"

namespace tavrin {

struct StructureSettings {
    bool logging = false;
    double variance_ratio = 1.0;   // error variance of the first variable / the second's
    std::string_view first_name;   // 12 characters: the vertical variable
    std::string_view second_name;  // 12 characters: the horizontal variable
    std::string_view file_name;    // the active file's name as typed with USE
    bool command_file_active = false;
    const GraphicsContext* graphics = nullptr;    // null: no graphics adapter
    const PlotFileContext* plot_files = nullptr;  // null: no report file
};

enum class StructureMode {
    structure,  // the whole report with its plots and pauses
    compare,    // the statistics only, data left as they are, no logging
};

// x: the second variable, y: the first, n cases. In STRUCTURE mode xc and yc
// are scratch columns of n cells, and x and y are overwritten (logged values,
// then the residual plot's coordinates). In COMPARE mode nothing is written
// and xc, yc are not used.
void structural_relation(ReportWriter& report, double* x, double* y, double* xc, double* yc, int n,
                         const StructureSettings& settings, StructureMode mode);

// The framed character plot of v (vertical) against h (horizontal): 19 rows
// by 50 columns of "+" (one point) and "*" (more), no axis values. It may
// sort the pairs by v, descending. When all h or all v are equal it writes
// " Degenerate data set." to the screen only and returns false.
bool print_framed_plot(ReportWriter& report, double* h, double* v, int n);

// Means (in the data's units), and variances and covariance about the means
// divided by n, of the values scaled by powers of two (sums.exponent_x and
// sums.exponent_y; 0 for values within 2^-200 .. 2^200) so that their
// squares stay in range. A covariance within the rounding of its terms is
// returned as exactly 0.
struct PairMoments {
    double mx = 0, my = 0, sxx = 0, syy = 0, sxy = 0;
    PairSums sums;
};
PairMoments pair_moments(const double* x, const double* y, int n);

// The correlation of n pairs; false when either variable is constant.
bool correlation_of(const double* x, const double* y, int n, double& r);

// Student's t for a two-sided 95% interval with df degrees of freedom, from
// the inverse incomplete beta ratio; false when df < 1.
bool critical_t_95(int df, double& t);

// The Press Enter pause of STRUCTURE and COMPARE: made when no command file
// is active and the report goes to the screen only.
void pause_on_screen(ReportWriter& report, bool command_file_active, const Layout& prompt);

}  // namespace tavrin
