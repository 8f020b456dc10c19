#include "plots/character_plot.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "output/layout.h"

namespace tavrin {
namespace {

constexpr int rows = 19;
constexpr int columns = 51;

// Position k of the string stands for a cell holding k - 1 points; the
// asterisk for ten or more.
constexpr std::string_view count_symbols = " +23456789*";

// The scale factor is a single-precision constant. It enters the 64-bit
// arithmetic as its exact single-precision value (0.99999898672...), and the
// products 51 x 0.999999 and 19 x 0.999999 are formed in 64 bits: the same
// rule the graphics frame factors follow. Shrinking the span by it puts the
// largest value in the last cell rather than one past it.
constexpr double scale_factor = static_cast<double>(0.999999f);

using Grid = std::array<std::array<char, columns>, rows>;  // [row - 1][column - 1]

char& cell(Grid& grid, int row, int column) {
    return grid[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
}

// Adds one point to a cell that shows a count.
char next_count(char shown) {
    std::size_t k = count_symbols.substr(0, 10).find(shown);
    return k == std::string_view::npos ? '*' : count_symbols[k + 1];
}

void append_row(Items& items, const Grid& grid, int row) {
    const auto& cells = grid[static_cast<std::size_t>(row - 1)];
    append_framed_row(items, std::string_view(cells.data(), cells.size()));
}

}  // namespace

void append_framed_row(Items& items, std::string_view cells) {
    std::string row;
    row.reserve(cells.size() + 2);
    row += '|';
    row += cells;
    row += '|';
    append_chars(items, std::move(row));
}

int fit_plot_cell(double value, double low, double high, int cells) {
    double scale = cells * scale_factor;
    double position = (value - low) / (high - low) * scale + 1.0;
    // Sorted input keeps position within [1, cells + 1); the guards keep a
    // caller's unsorted or non-finite values on the grid.
    if (!(position >= 1.0)) return 1;
    if (position >= cells) return cells;
    return static_cast<int>(position);
}

void print_fit_plot(ReportWriter& report, const double* observed, const double* fitted,
                    const double* x, int n, double fraction, int iterations, int kind,
                    std::string_view y_name, std::string_view x_name, char symbol) {
    static const Layout degenerate("(' Degenerate data set.')");
    static const Layout lowess_heading(
        "(17X, ' Y: ', A12, ' vs. X: ', A12, '    (f =', F4.2, ')')");
    static const Layout isotone_heading("(17X, ' Y: ', A12, ' vs. X: ', A12)");
    static const Layout border("(16X, 62A1)");
    static const Layout labelled_row("(1X, G13.7, 62A1)");
    static const Layout inner_row("(15X, 62A1)");
    static const Layout non_robust_axis("(14X, G13.7, 9X, 'Non-robust fit', 9X, G13.7)");
    static const Layout robust_axis(
        "(14X, G13.7, 4X, 'Robust fit (', I1, ' iterations)', 3X, G13.7)");

    if (n < 1) {
        report.screen().write(degenerate);
        return;
    }
    double xmin = x[0];
    double xmax = x[n - 1];
    double ymin = observed[0];
    double ymax = observed[0];
    for (int i = 0; i < n; ++i) {
        for (double v : {observed[i], fitted[i]}) {
            if (v < ymin) ymin = v;
            if (v > ymax) ymax = v;
        }
    }
    if (!(xmin < xmax) || !(ymin < ymax)) {
        report.screen().write(degenerate);
        return;
    }

    if (kind == fit_plot_lowess) {
        report.line(lowess_heading, {y_name, x_name, fraction});
    } else if (kind == fit_plot_isotone) {
        report.line(isotone_heading, {y_name, x_name});
    }

    Grid grid;
    for (auto& row : grid) row.fill(' ');
    for (int i = 0; i < n; ++i) {
        int c = fit_plot_cell(x[i], xmin, xmax, columns);
        int ro = fit_plot_cell(observed[i], ymin, ymax, rows);
        int rf = fit_plot_cell(fitted[i], ymin, ymax, rows);
        char& data = cell(grid, ro, c);
        // A point whose cell already shows the curve leaves no trace at all.
        if (data == symbol) continue;
        data = next_count(data);
        cell(grid, rf, c) = symbol;
    }

    Items dashes;
    append_chars(dashes, std::string(columns, '-'));
    report.line(border, dashes);
    Items items;
    for (int row = rows; row >= 1; --row) {
        items.clear();
        if (row == rows || row == 1) {
            items.emplace_back(row == rows ? ymax : ymin);
            items.emplace_back(' ');
            append_row(items, grid, row);
            report.line(labelled_row, items);
        } else {
            append_row(items, grid, row);
            report.line(inner_row, items);
        }
    }
    report.line(border, dashes);

    if (kind == fit_plot_lowess) {
        if (iterations == 0) {
            report.line(non_robust_axis, {xmin, xmax});
        } else {
            report.line(robust_axis, {xmin, iterations, xmax});
        }
    }
}

}  // namespace tavrin
