// The graphics plots of the procedures. On the graphics screen each enters
// the graphics mode, draws its data in a frame, waits for the user at the
// keyboard and returns to the text screen. While OUTPUT writes a report file
// the same plot is also saved beside it (save_...) as an SVG figure made for
// print (svg_figure.h), with no window, no wait and no pause; the figure's
// heading names the procedure and its fit, and it shows what the window
// has no room for (the change point, the limits of agreement). Both come from
// one description of each plot (plot_description.h).
#pragma once

#include <string_view>

#include "output/plot_files.h"
#include "output/report_writer.h"
#include "output/screen.h"
#include "platform/graphics.h"
#include "plots/graphics.h"

namespace tavrin {

// What a graphics plot needs from the session: the host display, the screen
// (for " Degenerate data set." and the wait at the keyboard) and the
// GRAPHICS setting.
struct GraphicsContext {
    GraphicsDisplay& display;
    Screen& screen;
    GraphicsResolution resolution = GraphicsResolution::hires;
};

// Where the figure of a plot goes: the next of the numbered files beside
// the report file. A plot whose ranges are empty writes no file and no
// message. The figure is the same at either GRAPHICS setting.
struct PlotFileContext {
    PlotFiles& files;
    GraphicsResolution resolution = GraphicsResolution::hires;
};

// Plot kinds of plot_fit_graphics: the LOWESS plot adds a line naming the
// fit and the fraction at the top of the screen.
inline constexpr int fit_graphics_lowess = 1;
inline constexpr int fit_graphics_isotone = 2;

// The 2PHASE and ZERO pause before their plot, made only when the report
// goes to the screen only (command file or not): a prompt and one line read.
void graphics_pause(ReportWriter& report);

// LOWESS (kind 1) and ISOTONE (kind 2): markers at (x[i], observed[i]) and
// the curve through (x[i], fitted[i]), i = 0..n-1, x ascending; the figure
// file draws ISOTONE's fit as the step function it is.
void plot_fit_graphics(const GraphicsContext& context, const double* observed, const double* fitted,
                       const double* x, int n, double fraction, std::string_view x_name,
                       std::string_view y_name, int iterations, int kind);
void save_fit_plot(const PlotFileContext& context, const double* observed, const double* fitted,
                   const double* x, int n, double fraction, std::string_view x_name,
                   std::string_view y_name, int iterations, int kind);

// 2PHASE and ZERO: markers at the data (x ascending) and the broken line
// intercept1 + slope1 x up to the change point, intercept2 + slope2 x after
// it, cut at the frame.
void plot_two_phase_graphics(const GraphicsContext& context, const double* y, const double* x,
                             int n, std::string_view x_name, std::string_view y_name,
                             double intercept1, double slope1, double intercept2, double slope2,
                             double change_point);
// The file's heading names the fit, and the change point is marked.
enum class TwoPhaseFit { two_phase, zero_left, zero_right };
void save_two_phase_plot(const PlotFileContext& context, const double* y, const double* x, int n,
                         std::string_view x_name, std::string_view y_name, double intercept1,
                         double slope1, double intercept2, double slope2, double change_point,
                         TwoPhaseFit fit);

// ACE: transformed values y[i] against original values x[i], markers only.
// Reads one answer; returns the stop flag, true when it starts with "B" or "b".
bool plot_transform_graphics(const GraphicsContext& context, const double* y, const double* x,
                             int n, std::string_view name);
// The same plot into a file, headed with the fit's R²; it reads nothing.
void save_transform_plot(const PlotFileContext& context, const double* y, const double* x, int n,
                         std::string_view name, double r_squared);

// Plot kinds of plot_reference_graphics.
inline constexpr int reference_equality = 1;     // COMPARE: one range on both axes, the line y = x
inline constexpr int reference_differences = 2;  // COMPARE: the line y = 0
inline constexpr int reference_scatter = 3;      // STRUCTURE: no line
inline constexpr int reference_residuals = 4;    // STRUCTURE: the line y = 0

// STRUCTURE and COMPARE: markers at (x[i], y[i]) and the reference line of
// the kind, cut at the frame. The figure file of the differences adds the
// mean difference and the limits of agreement, dashed.
void plot_reference_graphics(const GraphicsContext& context, const double* y, const double* x,
                             int n, int kind, std::string_view x_name, std::string_view y_name);
void save_reference_plot(const PlotFileContext& context, const double* y, const double* x, int n,
                         int kind, std::string_view x_name, std::string_view y_name);
// COMPARE's differences (first minus second) against the means of the two
// variables into a file: the plot of kind reference_differences with the
// limits of agreement, its axis titles naming the variables.
void save_differences_plot(const PlotFileContext& context, const double* differences,
                           const double* means, int n, std::string_view first_name,
                           std::string_view second_name);
// STRUCTURE's scatter plot into a file with the fitted structural line
// y = intercept + slope x (in the units of the plotted values), which the
// window's scatter plot does not show.
void save_structure_plot(const PlotFileContext& context, const double* y, const double* x, int n,
                         std::string_view x_name, std::string_view y_name, double intercept,
                         double slope);

}  // namespace tavrin
