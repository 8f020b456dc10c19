/*
 * Shows a LOWESS or ISOTONE fit in one of two ways: as graphics when a graphics context exists and
 * the report goes to the screen, or otherwise as a character plot in the report, which is also
 * saved to a plot file when one is set.
 */
#include "procedures/fit_display.h"

#include "plots/character_plot.h"

namespace tavrin {

void show_fit_plot(const FitDisplay& display, const double* observed, const double* fitted,
                   const double* x, int n, double fraction, int iterations, FitKind kind) {
    bool lowess = kind == FitKind::lowess;
    const int graphics_kind = lowess ? fit_graphics_lowess : fit_graphics_isotone;
    // The graphics branch returns early, so it writes no character plot and saves no file.
    if (display.graphics != nullptr && display.report.output_is_screen()) {
        plot_fit_graphics(*display.graphics, observed, fitted, x, n, fraction, display.x_name,
                          display.y_name, iterations, graphics_kind);
        return;
    }
    print_fit_plot(display.report, observed, fitted, x, n, fraction, iterations,
                   lowess ? fit_plot_lowess : fit_plot_isotone, display.y_name, display.x_name,
                   display.symbol);
    // A null plot_files means no report file is written, so nothing is saved.
    if (display.plot_files != nullptr) {
        save_fit_plot(*display.plot_files, observed, fitted, x, n, fraction, display.x_name,
                      display.y_name, iterations, graphics_kind);
    }
}

}  // namespace tavrin
