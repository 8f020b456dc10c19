#include "procedures/fit_display.h"

#include "plots/character_plot.h"

namespace tavrin {

void show_fit_plot(const FitDisplay& display, const double* observed, const double* fitted,
                   const double* x, int n, double fraction, int iterations, FitKind kind) {
    bool lowess = kind == FitKind::lowess;
    if (display.graphics != nullptr && display.report.output_is_screen()) {
        plot_fit_graphics(*display.graphics, observed, fitted, x, n, fraction, display.x_name,
                          display.y_name, iterations,
                          lowess ? fit_graphics_lowess : fit_graphics_isotone);
        return;
    }
    print_fit_plot(display.report, observed, fitted, x, n, fraction, iterations,
                   lowess ? fit_plot_lowess : fit_plot_isotone, display.y_name, display.x_name,
                   display.symbol);
}

}  // namespace tavrin
