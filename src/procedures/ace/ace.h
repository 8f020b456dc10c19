// ACE and ESTIMATE: optimal transformations of a response and its predictors
// for an additive model, with the codes chosen by the transformation mode,
// optional logging of the data, and the transformations shown as plots with a
// Box-Cox comparison table.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/variables.h"
#include "output/report_writer.h"
#include "platform/graphics.h"
#include "plots/graphics.h"
#include "plots/graphics_plots.h"

namespace tavrin {

// Work-area columns per case for p predictors: the data, the weights, a plot
// column, the transformations, the 12 scratch columns and the case orders.
constexpr int ace_columns_per_case(int p) {
    return 2 * p + p / 2 + 17;
}
// Below this the smoothers' smallest window (5 points) holds more than the data.
inline constexpr int ace_minimum_cases = 5;

// What ESTIMATE needs from the session besides the data.
struct AceSettings {
    char mode = 'U';  // the transformation mode: U, M, Y or I
    bool logging = false;
    bool graphics_available = false;
    GraphicsResolution resolution = GraphicsResolution::hires;
    // Commands come from the keyboard (no command file): the INDIVIDUAL
    // specifications are prompted for and a wrong letter is asked again.
    bool from_keyboard = true;
    // Where the transformation plots are also saved while OUTPUT writes a
    // report file; null otherwise.
    const PlotFileContext* plot_files = nullptr;
};

// The next line of the command source (keyboard or command file); false when
// none can be read.
using CommandLineSource = std::function<bool(std::string&)>;

enum class AceEnd {
    finished,
    estimation_failed,       // its message is written
    interrupted,             // Ctrl-C stopped it: nothing more is shown
    too_few_cases,           // its message is written
    invalid_transformation,  // a wrong letter in a command file: the caller's message
    unreadable,              // no specification line to read: the caller's message
};

// The procedure after the cases are gathered: column 1 of the work area holds
// the response, columns 2 .. p+1 the predictors, n cases, with the capacity
// set for ace_columns_per_case(p). names[0] is the response's 12-character
// name, names[1..p] the predictors'.
AceEnd ace_procedure(ReportWriter& report, GraphicsDisplay& display, const AceSettings& settings,
                     const CommandLineSource& read_line, WorkArea& work, int p, int n,
                     const std::vector<std::string>& names);

// The pieces, for the tests.
// The character plot of t (vertical) against v, and the title, written to the
// screen and the report file; v_copy and t_copy are scratch of n values.
// False when the values could not be scaled (one line stands for the plot).
bool write_transformation_plot(ReportWriter& report, const double* v, const double* t, int n,
                               double* v_copy, double* t_copy, const std::string& name);
// The geometric mean of v (all positive).
double geometric_mean(const double* v, int n);
// SS(lambda): the residual sum of squares of the normalised power
// transformation of v (all positive, geometric mean g) regressed on t; b is
// scratch of n values.
double box_cox_ss(const double* v, const double* t, int n, double lambda, double g, double* b);
// SS(lambda) for lambda = -3, -2.5, ..., 3 into ss[0..12], as box_cox_ss
// gives each (to a few units in the last place); scratch holds 7n values.
void box_cox_table_ss(const double* v, const double* t, int n, double g, double* ss,
                      double* scratch);
// The table of SS(lambda); scratch holds 7n values.
void write_box_cox_table(ReportWriter& report, const double* v, const double* t, int n,
                         const std::string& name, double* scratch);

}  // namespace tavrin
