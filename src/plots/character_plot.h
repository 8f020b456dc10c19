// The character plot of a fitted curve: the data as counts on a grid of
// 19 rows by 51 columns, the fitted values drawn over them in the plot
// symbol, written into the report (LOWESS and ISOTONE).
#pragma once

#include <string_view>

#include "output/report_writer.h"

namespace tavrin {

// Plot kinds: the LOWESS plot shows the fraction in its heading and an
// X-axis line under the grid; the isotonic-regression plot shows neither.
inline constexpr int fit_plot_lowess = 1;
inline constexpr int fit_plot_isotone = 2;

// Prints the plot of observed[i] (counts) and fitted[i] (the curve, in
// `symbol`) against x[i], i = 0..n-1, x ascending. Every line goes through
// `report`, with no empty lines around it. When all x or all plotted values
// are equal, " Degenerate data set." goes to the screen only and nothing is
// printed. The names are the stored 12-character names.
void print_fit_plot(ReportWriter& report, const double* observed, const double* fitted,
                    const double* x, int n, double fraction, int iterations, int kind,
                    std::string_view y_name, std::string_view x_name, char symbol);

// The grid cell (1-based, 1 = smallest) that `value` falls in when the range
// [low, high] is spread over `cells` cells. Exposed for the tests.
int fit_plot_cell(double value, double low, double high, int cells);

// Appends one row of a framed plot's cells between its two "|" sides.
void append_framed_row(Items& items, std::string_view cells);

}  // namespace tavrin
