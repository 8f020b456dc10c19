// What a graphics plot shows, once for both of its renderings: the window
// (graphics_plots.cpp, pixel for pixel as it always was) and the figure file
// for print (svg_figure.h). Data are in the data's units; nothing here knows
// pixels.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavrin {

struct PlotRange {
    double low = 0.0;
    double high = 0.0;
    void widen(const double* v, int n) {
        for (int i = 0; i < n; ++i) {
            if (v[i] < low) low = v[i];
            if (v[i] > high) high = v[i];
        }
    }
    // Empty ranges (low not below high) cannot be scaled: no plot.
    bool empty() const { return !(low < high); }
};

// A straight line a + b x, or the level a whatever x is (so that the level
// stays a also where x is beyond the reals).
struct LinePiece {
    double intercept = 0.0;
    double slope = 0.0;
    bool level = false;
    double at(double x) const { return level ? intercept : intercept + slope * x; }
};

struct PlotLine {
    enum class Kind {
        // Through (x[i], y[i]) in order.
        curve,
        // The same values as a step function: y[i] from x[i] up to x[i+1],
        // the window drawing it as the curve.
        steps,
        // Straight pieces across the whole plot: pieces[0] up to breaks[0],
        // pieces[1] from there, ..., each break joined on its left piece;
        // cut at the frame.
        across,
        // Upright at x = breaks[0] from the bottom of the plot to its top
        // (the figure file only).
        upright,
    };
    Kind kind = Kind::curve;
    std::vector<double> x, y;       // curve and steps
    std::vector<LinePiece> pieces;  // across: breaks.size() + 1 of them
    std::vector<double> breaks;
    bool in_window = true;  // false: in the figure file only
    // A fitted line (across): the figure draws it over the data's x range
    // only, where the fit says something, not out to the axis's ends.
    bool fitted = false;
    std::string role;   // what the line is, for the file: "fit", "zero", ...
    std::string label;  // written beside the line's end in the file, if any
};

// A text of the window at a text row and column; the file shows its words
// as the title above the plot.
struct PlotText {
    int row = 1;
    int column = 1;
    std::string text;
    bool in_file = true;  // false: the window's only (the file's heading says it)
};

struct PlotDescription {
    std::string name;  // what the plot is, e.g. "LOWESS fit"
    // The file's first title line: the procedure and what it fitted, e.g.
    // "2PHASE: two lines meeting at the change point X = 5". Also the
    // figure's <title>.
    std::string heading;
    PlotRange x_range, y_range;  // the window's
    // The file's y range where it is not the window's (the window keeps
    // its own, fixed for each plot).
    std::optional<PlotRange> file_y_range;
    std::vector<double> x, y;  // the data points, one marker each
    std::vector<PlotLine> lines;
    std::vector<PlotText> texts;   // in the order the window writes them
    std::string x_title, y_title;  // the file's axis titles
};

}  // namespace tavrin
