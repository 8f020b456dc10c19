// How LOWESS and ISOTONE show a fitted curve: the plot of the data with the
// curve, in graphics when the report goes to the screen only and a graphics
// screen was found at start-up, otherwise as a character plot in the report,
// and then also saved as an SVG file when the report goes to a file.
#pragma once

#include <string_view>

#include "output/report_writer.h"
#include "plots/graphics_plots.h"

namespace tavrin {

struct FitDisplay {
    ReportWriter& report;
    const GraphicsContext* graphics = nullptr;  // null when there is no graphics screen
    char symbol = 'O';                          // the curve in the character plot
    bool monitor = false;                       // MONITOR: list the values as well
    std::string_view x_name;                    // the stored 12-character names
    std::string_view y_name;
    const PlotFileContext* plot_files = nullptr;  // null when no report file is written
};

enum class FitKind { lowess, isotone };

// The plot of observed[i] and fitted[i] against x[i], i = 0..n-1, x ascending.
// The fraction and the number of robustness iterations are shown for LOWESS only.
void show_fit_plot(const FitDisplay& display, const double* observed, const double* fitted,
                   const double* x, int n, double fraction, int iterations, FitKind kind);

}  // namespace tavrin
