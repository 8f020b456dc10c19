// The structural relation (functional relationship) of two variables both
// measured with error, for a known ratio of error variances: the maximum
// likelihood line of Kendall and Stuart (The Advanced Theory of Statistics,
// vol. 2, ch. 29), with the approximate interval for its slope that Creasy
// (1956) derived from the angle the line makes after scaling by the ratio.
#include "procedures/structure.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "numeric/probability.h"
#include "numeric/sort.h"
#include "procedures/pair_sums.h"

namespace tavrin {

namespace {

// The line left = a + b * right, and when b is not 0 the same line solved
// for the other variable.
void write_line(ReportWriter& report, std::string_view left, double a, double b,
                std::string_view right) {
    static const Layout equation_line("(15X, A12, '= ', G11.4, '+', G11.4, '*', A12)");
    static const Layout solved_line("(14X, '[', A12, '= ', G11.4, '+', G11.4, '*', A12, ']')");
    report.line(equation_line, {left, a, b, right});
    if (b != 0) report.line(solved_line, {right, -a / b, 1 / b, left});
}

// An interval for a slope, and when it does not hold 0 the interval for the
// slope of the solved line.
void write_interval(ReportWriter& report, const Layout& layout, double lo, double hi) {
    static const Layout reciprocal_line("(36X, '[(', G11.4, ',', G11.4, ')]')");
    report.line(layout, {lo, hi}, 1, 0);
    if (lo * hi > 0) report.line(reciprocal_line, {1 / hi, 1 / lo});
}

}  // namespace

PairMoments pair_moments(const double* x, const double* y, int n) {
    const PairSums s = pair_sums(x, y, n);
    return PairMoments{s.mean_x, s.mean_y, s.sxx / n, s.syy / n, s.sxy / n};
}

bool varies(const double* v, int n) {
    for (int i = 1; i < n; ++i) {
        if (v[i] != v[0]) return true;
    }
    return false;
}

namespace {

// The residual plot's coordinates: each point's signed perpendicular distance
// from the line y = alpha + beta x (negative below it), and its signed
// distance from (0, alpha).
void residuals_from_line(double* x, double* y, int n, double alpha, double beta) {
    const double c = beta / (beta * beta + 1);
    for (int i = 0; i < n; ++i) {
        // The foot of the perpendicular; on a level line it lies straight
        // below or above the point.
        double u = beta == 0 ? x[i] : c * (x[i] / beta + y[i] - alpha);
        double v = beta * u + alpha;
        double e = std::sqrt((x[i] - u) * (x[i] - u) + (y[i] - v) * (y[i] - v));
        if (beta * x[i] + alpha > y[i]) e = -e;
        // A residual within rounding of zero is zero, so that data on a line
        // give residuals that are all equal, not a plot of rounding errors.
        if (std::abs(e) <= 1e-10 * (std::abs(x[i]) + std::abs(y[i]) + std::abs(alpha))) e = 0;
        double f = std::sqrt(x[i] * x[i] + (y[i] - alpha) * (y[i] - alpha));
        if (x[i] < 0) f = -f;
        x[i] = f;
        y[i] = e;
    }
}

// The cell (1..cells) of a value when the range [low, high] is spread over
// cells - 0.00001; the top of the range falls in the last cell.
int framed_cell(double value, double low, double high, int cells) {
    double position = (value - low) / (high - low) * (cells - 0.00001) + 1;
    if (!(position >= 1)) return 1;
    if (position >= cells) return cells;
    return static_cast<int>(position);
}

}  // namespace

bool critical_t_95(int df, double& t) {
    if (df < 1) return false;
    double x = 0;
    if (inverse_incomplete_beta(0.05, df / 2.0, 0.5, x) != BetaStatus::ok) return false;
    if (!(x > 0 && x < 1)) return false;
    t = std::sqrt(df * (1 / x - 1));
    return std::isfinite(t);
}

void pause_on_screen(ReportWriter& report, bool command_file_active, const Layout& prompt) {
    if (!command_file_active && report.output_is_screen()) report.screen().pause(prompt);
}

bool print_framed_plot(ReportWriter& report, double* h, double* v, int n) {
    static const Layout degenerate("(' Degenerate data set.')");
    static const Layout line("(4X, 128A1)");
    constexpr int rows = 19;
    constexpr int columns = 50;

    if (n < 1) {
        report.screen().write(degenerate);
        return false;
    }
    // A cell shows "+" for one point and "*" for more, whatever order the
    // points come in: finite values need no sort. Values that order
    // themselves (NaN) take the walk down the pairs sorted by v that
    // defines the plot.
    const bool finite = std::all_of(h, h + n, [](double x) { return std::isfinite(x); }) &&
                        std::all_of(v, v + n, [](double x) { return std::isfinite(x); });
    if (!finite) sort_pairs_descending(v, h, n);
    const double vmax = finite ? *std::max_element(v, v + n) : v[0];
    const double vmin = finite ? *std::min_element(v, v + n) : v[n - 1];
    double hmin = h[0];
    double hmax = h[0];
    for (int i = 1; i < n; ++i) {
        hmin = std::min(hmin, h[i]);
        hmax = std::max(hmax, h[i]);
    }
    if (!(hmin < hmax) || !(vmin < vmax)) {
        report.screen().write(degenerate);
        return false;
    }

    auto border = [&] {
        Items items{' '};
        append_chars(items, std::string(columns, '-'));
        report.line(line, items);
    };
    auto print_row = [&](std::string_view cells) {
        Items items{'|'};
        append_chars(items, cells);
        items.emplace_back('|');
        report.line(line, items);
    };
    auto mark = [](char& cell) { cell = cell == ' ' ? '+' : '*'; };
    auto cell_of = [&](int i, int& row, int& column) {
        // Rows count down from the largest value.
        row = framed_cell(-v[i], -vmax, -vmin, rows);
        column = framed_cell(h[i], hmin, hmax, columns);
    };

    report.emit(-1, 2);
    border();
    const std::string blank_row(columns, ' ');
    if (finite) {
        std::string grid;
        for (int r = 0; r < rows; ++r) grid += blank_row;
        for (int i = 0; i < n; ++i) {
            int row = 0, column = 0;
            cell_of(i, row, column);
            mark(grid[static_cast<std::size_t>((row - 1) * columns + column - 1)]);
        }
        for (int r = 0; r < rows; ++r) {
            print_row(
                std::string_view(grid).substr(static_cast<std::size_t>(r * columns), columns));
        }
        border();
        return true;
    }
    // The points come in row order, top row first; a row is printed when the
    // walk leaves it.
    std::string cells = blank_row;
    int current = 1;
    for (int i = 0; i < n; ++i) {
        int row = 0, column = 0;
        cell_of(i, row, column);
        if (row > current) {
            print_row(cells);
            for (int skipped = current + 1; skipped < row; ++skipped) print_row(blank_row);
            current = row;
            cells = blank_row;
        }
        mark(cells[static_cast<std::size_t>(column - 1)]);
    }
    print_row(cells);
    border();
    return true;
}

void structural_relation(ReportWriter& report, double* x, double* y, double* xc, double* yc, int n,
                         const StructureSettings& settings, StructureMode mode) {
    static const Layout file_line("(' SYSTAT/MYSTAT file ', A59)");
    static const Layout logged("('    The data are logged...')");
    static const Layout not_logged(
        "('     ** ** ** Data value <= 0.0.   Data will NOT be logged.')");
    static const Layout degenerate("(' The data set is degenerate.')");
    static const Layout ceases("(' Processing ceases.')");
    static const Layout plot_caption("(4X, A12, ' (vertical), ', A12, ' (horizontal)')");
    static const Layout correlation("(14X, 'Correlation coefficient =', F7.4)");
    static const Layout plot_pause("(15X, '[ Press <Enter> to continue ]  ', \\)");
    static const Layout regression_of("(' Regression of ', A12, ' on ', A12, ':')");
    static const Layout interval("(13X, '95% CI for the slope is (', G11.4, ',', G11.4, ')')");
    static const Layout no_interval("(13X, '95% CI for the slope cannot be calculated.')");
    static const Layout structural("(' Structural relation:')");
    static const Layout ratio_line(
        "(7X, '(error variance ratio ', A12, '/', A12, '=', G11.4, ')')");
    static const Layout no_slope(
        "(8X, 'Covariance is zero: the structural slope cannot be "
        "calculated.')");
    static const Layout approximate(
        "(' Approximate 95% CI for the slope is (', G11.4, ',', G11.4, ')')");
    static const Layout no_approximate(
        "(8X, 'Approximate 95% CI for the slope cannot be calculated.')");
    static const Layout residual_pause("(20X, '[ Press <Enter> to continue ]  ', \\)");
    static const Layout residual_caption("(8X, 'Residuals (vertical) vs. Fitted (horizontal)')");
    static const std::string fitted_label = "FITTED      ";
    static const std::string residual_label = "RESIDUAL    ";

    const bool structure = mode == StructureMode::structure;
    const std::string_view name1 = settings.first_name;
    const std::string_view name2 = settings.second_name;
    const bool graphics = settings.graphics != nullptr && report.output_is_screen();

    // With two cases or fewer there is no t, and no interval.
    double t = 0;
    const bool have_t = critical_t_95(n - 2, t);
    std::string file(settings.file_name);
    file.resize(80, ' ');
    report.line(file_line, {file});

    if (structure) {
        if (settings.logging) {
            report.line(logged, {}, 1, 0);
            bool positive = true;
            for (int i = 0; i < n; ++i) positive = positive && x[i] > 0 && y[i] > 0;
            if (positive) {
                for (int i = 0; i < n; ++i) {
                    x[i] = std::log(x[i]);
                    y[i] = std::log(y[i]);
                }
            } else {
                report.line(not_logged, {}, 1, 0);
            }
        }
        std::copy(x, x + n, xc);
        std::copy(y, y + n, yc);
    }

    const PairMoments m = pair_moments(x, y, n);
    // Equal values can leave a variance of rounding dust: a constant
    // variable is degenerate whatever its computed variance. Values so large
    // that their sums of squares overflow cannot be analysed either.
    const bool overflow = !std::isfinite(m.sxx) || !std::isfinite(m.syy) || !std::isfinite(m.sxy) ||
                          !std::isfinite(m.sxy / (std::sqrt(m.sxx) * std::sqrt(m.syy)));
    if (overflow || !(m.sxx > 0) || !(m.syy > 0) || !varies(x, n) || !varies(y, n)) {
        report.line(degenerate, {});
        report.line(ceases, {});
        return;
    }
    const double r = m.sxy / (std::sqrt(m.sxx) * std::sqrt(m.syy));
    // Rounding can put r a little beyond +-1.
    const double unexplained = std::max(0.0, 1 - r * r);

    if (structure) {
        if (graphics) {
            plot_reference_graphics(*settings.graphics, yc, xc, n, reference_scatter, name2, name1);
        } else {
            print_framed_plot(report, xc, yc, n);
            report.line(plot_caption, {name1, name2});
            report.line(correlation, {r}, 1, 0);
            pause_on_screen(report, settings.command_file_active, plot_pause);
            if (settings.plot_files != nullptr) {
                save_reference_plot(*settings.plot_files, yc, xc, n, reference_scatter, name2,
                                    name1);
            }
        }
    }

    // The two least-squares regressions, each with its slope's interval.
    auto regression = [&](std::string_view left, std::string_view right, double mean_left,
                          double mean_right, double s_left, double s_right) {
        double b = m.sxy / s_right;
        double a = mean_left - b * mean_right;
        report.line(regression_of, {left, right}, 1, 1);
        write_line(report, left, a, b, right);
        if (have_t) {
            double s = std::sqrt(unexplained / (n - 2) * s_left / s_right);
            write_interval(report, interval, b - t * s, b + t * s);
        } else {
            report.line(no_interval, {}, 1, 0);
        }
    };
    regression(name2, name1, m.mx, m.my, m.sxx, m.syy);
    regression(name1, name2, m.my, m.mx, m.syy, m.sxx);

    const double lambda = settings.variance_ratio;
    const double d = m.syy - lambda * m.sxx;
    const double spread = d * d + 4 * lambda * m.sxy * m.sxy;
    const double beta = (d + std::sqrt(spread)) / (2 * m.sxy);
    const double alpha = m.my - beta * m.mx;
    report.line(structural, {}, 1, 0);
    report.line(ratio_line, {name1, name2, lambda}, 0, 1);
    if (m.sxy == 0 || !std::isfinite(beta) || !std::isfinite(alpha)) {
        report.line(no_slope, {});
        return;
    }
    write_line(report, name1, alpha, beta, name2);

    // Creasy's interval: the angle of the line in the scaled plane, plus or
    // minus half the arcsine of w.
    double w = 2;
    if (have_t) {
        double scatter = std::max(0.0, m.sxx * m.syy - m.sxy * m.sxy);
        w = 2 * t * std::sqrt(lambda * scatter / (spread * (n - 2)));
    }
    if (!(w <= 1)) {
        report.line(no_approximate, {}, 1, 0);
    } else {
        const double root_lambda = std::sqrt(lambda);
        const double theta = std::atan(beta / root_lambda);
        const double phi = std::asin(w) / 2;
        // Printed in the order computed, also when the tangent has passed
        // through infinity and lo > hi.
        write_interval(report, approximate, root_lambda * std::tan(theta - phi),
                       root_lambda * std::tan(theta + phi));
    }
    if (!structure) return;

    pause_on_screen(report, settings.command_file_active, residual_pause);
    residuals_from_line(x, y, n, alpha, beta);
    if (graphics) {
        plot_reference_graphics(*settings.graphics, y, x, n, reference_residuals, fitted_label,
                                residual_label);
    } else if (print_framed_plot(report, x, y, n)) {
        report.line(residual_caption, {});
        // No file where the character plot found nothing to scale.
        if (settings.plot_files != nullptr) {
            save_reference_plot(*settings.plot_files, y, x, n, reference_residuals, fitted_label,
                                residual_label);
        }
    }
}

}  // namespace tavrin
