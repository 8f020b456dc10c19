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
#include "numeric/scaling.h"
#include "numeric/sort.h"
#include "plots/character_plot.h"
#include "procedures/pair_sums.h"

namespace tavrin {

namespace {

// A value computed in scaled units, in the data's units for the report (one
// beyond the reals prints as asterisks, as the true value would).
double shown(double v, int e) {
    return std::ldexp(v, e);
}

// The line left = a + b * right, and when b is not 0 the same line solved
// for the other variable. a is in the left variable's scaled units
// (exponent e_left), b in left units per right unit (scaled); the solved
// line's intercept is solved_a, in the right variable's scaled units.
void write_line(ReportWriter& report, std::string_view left, double a, double b,
                std::string_view right, double solved_a, int e_left, int e_right) {
    static const Layout equation_line("(15X, A12, '= ', G11.4, '+', G11.4, '*', A12)");
    static const Layout solved_line("(14X, '[', A12, '= ', G11.4, '+', G11.4, '*', A12, ']')");
    report.line(equation_line, {left, shown(a, e_left), shown(b, e_left - e_right), right});
    if (b != 0) {
        report.line(solved_line,
                    {right, shown(solved_a, e_right), shown(1 / b, e_right - e_left), left});
    }
}

// An interval for a slope, and when it does not hold 0 the interval for the
// slope of the solved line; lo and hi scaled by 2^-e.
void write_interval(ReportWriter& report, const Layout& layout, double lo, double hi, int e) {
    static const Layout reciprocal_line("(36X, '[(', G11.4, ',', G11.4, ')]')");
    report.line(layout, {shown(lo, e), shown(hi, e)}, 1, 0);
    if (lo * hi > 0) report.line(reciprocal_line, {shown(1 / hi, -e), shown(1 / lo, -e)});
}

}  // namespace

PairMoments pair_moments(const double* x, const double* y, int n) {
    const PairSums s = pair_sums(x, y, n, scaling_exponent(x, n), scaling_exponent(y, n));
    PairMoments m{s.mean_x, s.mean_y, s.sxx / n, s.syy / n, s.sxy / n, s};
    // A covariance within the rounding of its own terms is no covariance.
    if (covariance_is_rounding(s)) m.sxy = 0;
    if (m.sxy == 0) m.sums.sxy = 0;
    return m;
}

bool correlation_of(const double* x, const double* y, int n, double& r) {
    if (n < 1) return false;
    const PairMoments m = pair_moments(x, y, n);
    if (!(m.sxx > 0) || !(m.syy > 0) || x_essentially_constant(m.sums, n) ||
        y_essentially_constant(m.sums, n)) {
        return false;
    }
    r = m.sxy / (std::sqrt(m.sxx) * std::sqrt(m.syy));
    return std::isfinite(r);
}

namespace {

// The slope of the structural relation from the moments in scaled units,
// for the ratio lambda_s = mu² of the error variances in those units, and
// the factor mu / q (q = sqrt(D² + 4·lambda_s·Sxy²)) that Creasy's interval
// needs. The root is taken with hypot, and when D < 0 the slope is written
// 2·lambda_s·Sxy / (q - D), the same quantity without the cancellation of
// D + q; with mu > 1 everything is divided by mu² first, so that no
// intermediate leaves the range of the reals.
struct StructuralSlope {
    double beta = 0;
    double mu_over_q = 0;
};
StructuralSlope structural_slope(double sxx, double syy, double sxy, double mu) {
    StructuralSlope s;
    if (mu > 1) {
        const double d = syy / mu / mu - sxx;
        const double q = std::hypot(d, 2 * sxy / mu);
        s.beta = d >= 0 ? (d + q) / (2 * sxy) * mu * mu : 2 * sxy / (q - d);
        s.mu_over_q = 1 / (mu * q);
    } else {
        const double d = syy - mu * mu * sxx;
        const double q = std::hypot(d, 2 * mu * sxy);
        s.beta = d >= 0 ? (d + q) / (2 * sxy) : 2 * mu * (mu * sxy) / (q - d);
        s.mu_over_q = mu / q;
    }
    return s;
}

// The residual plot's coordinates: each point's signed perpendicular distance
// from the structural line (negative below it), and its signed distance
// from (0, alpha). The distance is (dy - beta·dx) / sqrt(1 + beta²) from the
// point's deviations from the means (the line passes through them), the
// same quantity as the distance to the foot of the perpendicular but
// without the cancellation of values that carry an offset. alpha_s and beta_s
// are in the scaled units of the sums s. The distances are computed in the
// units of 2^e, e the exponent of both variables together, and stored in
// the data's units.
void residuals_from_line(double* x, double* y, int n, const PairSums& s, double alpha_s,
                         double beta_s) {
    const int e = scaling_exponent(x, n, y, n);
    // The slope in the common units; the intercept too.
    const double beta = scale_up_finite(beta_s, s.exponent_y - s.exponent_x);
    const double alpha = std::ldexp(alpha_s, s.exponent_y - e);
    const bool steep = std::fabs(beta) > 1;
    const double root = steep ? std::hypot(1 / beta, 1.0) : std::hypot(1.0, beta);
    // Points that all lie on the line as far as rounding can tell have
    // residual 0, so that data on a line give residuals that are all equal,
    // not a plot of rounding errors.
    const bool on_line = line_residuals(s, beta_s, x, y, n).on_line;
    for (int i = 0; i < n; ++i) {
        const double dx = times_power_of_two(s.deviation_x(x[i]), s.exponent_x - e);
        const double dy = times_power_of_two(s.deviation_y(y[i]), s.exponent_y - e);
        const double r = dy - beta * dx;
        double distance = 0;
        if (!on_line) {
            distance = steep ? (dy / beta - dx) / root * (beta > 0 ? 1 : -1) : r / root;
        }
        const double xs = times_power_of_two(x[i], -e);
        double f = std::hypot(xs, times_power_of_two(y[i], -e) - alpha);
        if (xs < 0) f = -f;
        x[i] = scale_up_finite(f, e);
        y[i] = scale_up_finite(distance, e);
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
        Items edge{' '};
        append_chars(edge, std::string(columns, '-'));
        report.line(line, edge);
    };
    Items items;
    auto print_row = [&](std::string_view cells) {
        items.clear();
        append_framed_row(items, cells);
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

    // Sums of squares and products of values brought near 1 by powers of two
    // (so they neither overflow nor vanish), about central values (so that an
    // offset costs no digits); everything below is computed in those scaled
    // units and taken back to the data's units for the report.
    const PairMoments m = pair_moments(x, y, n);
    const PairSums& sums = m.sums;
    const int ex = sums.exponent_x;
    const int ey = sums.exponent_y;
    // A variable without spread (essentially constant) is degenerate,
    // whatever its computed variance.
    if (!(m.sxx > 0) || !(m.syy > 0) || x_essentially_constant(sums, n) ||
        y_essentially_constant(sums, n)) {
        report.screen().begin_failure();
        report.line(degenerate, {});
        report.line(ceases, {});
        return;
    }
    const double r = m.sxy / (std::sqrt(m.sxx) * std::sqrt(m.syy));
    // 1 - r² as the residual sum of squares of the regression of Y on X over
    // Syy, from the residuals themselves: the same quantity as 1 - r², whose
    // subtraction loses all its digits for data near a line (0 when every
    // point lies on the line as far as rounding can tell).
    const double b_yx = m.sxy / m.sxx;
    const double residual_squares = line_residuals(sums, b_yx, x, y, n).sum_of_squares;
    const double unexplained = std::min(1.0, residual_squares / sums.syy);

    if (structure) {
        if (graphics) {
            plot_reference_graphics(*settings.graphics, yc, xc, n, reference_scatter, name2, name1);
        } else {
            print_framed_plot(report, xc, yc, n);
            report.line(plot_caption, {name1, name2});
            report.line(correlation, {r}, 1, 0);
            pause_on_screen(report, settings.command_file_active, plot_pause);
        }
    }
    // The scatter's plot file, with the structural line once it is known
    // (in data units), or without it when there is none.
    const bool scatter_file = structure && !graphics && settings.plot_files != nullptr;
    auto save_scatter = [&](const double* line) {
        if (!scatter_file) return;
        if (line == nullptr) {
            save_reference_plot(*settings.plot_files, yc, xc, n, reference_scatter, name2, name1);
        } else {
            save_structure_plot(*settings.plot_files, yc, xc, n, name2, name1, line[0], line[1]);
        }
    };

    // The means in scaled units.
    const double mx = std::ldexp(m.mx, -ex);
    const double my = std::ldexp(m.my, -ey);

    // The two least-squares regressions, each with its slope's interval; the
    // left variable's scaled units have exponent e_left.
    auto regression = [&](std::string_view left, std::string_view right, double mean_left,
                          double mean_right, double s_left, double s_right, int e_left,
                          int e_right) {
        const double b = m.sxy / s_right;
        const double a = mean_left - b * mean_right;
        report.line(regression_of, {left, right}, 1, 1);
        write_line(report, left, a, b, right, -a / b, e_left, e_right);
        if (have_t) {
            const double s = std::sqrt(unexplained / (n - 2) * s_left / s_right);
            write_interval(report, interval, b - t * s, b + t * s, e_left - e_right);
        } else {
            report.line(no_interval, {}, 1, 0);
        }
    };
    regression(name2, name1, mx, my, m.sxx, m.syy, ex, ey);
    regression(name1, name2, my, mx, m.syy, m.sxx, ey, ex);

    // The structural relation in the scaled units, where the ratio of the
    // error variances is lambda·2^(2·(ex - ey)).
    const double lambda = settings.variance_ratio;
    const double mu = std::ldexp(std::sqrt(lambda), ex - ey);
    report.line(structural, {}, 1, 0);
    report.line(ratio_line, {name1, name2, lambda}, 0, 1);
    // A covariance that is zero (pair_moments: exactly, or within the
    // rounding of its terms) leaves no slope.
    if (m.sxy == 0) {
        report.line(no_slope, {});
        save_scatter(nullptr);
        return;
    }
    const StructuralSlope slope = structural_slope(m.sxx, m.syy, m.sxy, mu);
    const double beta = slope.beta;
    const double alpha = my - beta * mx;
    if (!std::isfinite(beta) || !std::isfinite(alpha)) {
        report.line(no_slope, {});
        save_scatter(nullptr);
        return;
    }
    const double line_in_data_units[2] = {std::ldexp(alpha, ey), std::ldexp(beta, ey - ex)};
    const bool line_is_finite =
        std::isfinite(line_in_data_units[0]) && std::isfinite(line_in_data_units[1]);
    save_scatter(line_is_finite ? line_in_data_units : nullptr);
    write_line(report, name1, alpha, beta, name2, mx - my / beta, ey, ex);

    // Creasy's interval: the angle of the line in the scaled plane, plus or
    // minus half the arcsine of w, w = 2t·sqrt(lambda·(Sxx·Syy - Sxy²) /
    // ((D² + 4·lambda·Sxy²)·(n - 2))); Sxx·Syy - Sxy² is Sxx·Syy·(1 - r²).
    double w = 2;
    if (have_t) {
        const double scatter = std::sqrt(m.sxx) * std::sqrt(m.syy) * std::sqrt(unexplained);
        w = 2 * t * slope.mu_over_q * scatter / std::sqrt(n - 2.0);
    }
    // With the two variables' units more than about 2^1000 apart the ratio
    // mu itself leaves the reals (0 or infinite) and the angle of the line
    // in the scaled plane cannot be had: no interval then.
    if (!(w <= 1) || !(mu > 0) || !std::isfinite(mu)) {
        report.line(no_approximate, {}, 1, 0);
    } else {
        const double theta = std::atan(beta / mu);
        const double phi = std::asin(w) / 2;
        // Printed in the order computed, also when the tangent has passed
        // through infinity and lo > hi.
        write_interval(report, approximate, mu * std::tan(theta - phi), mu * std::tan(theta + phi),
                       ey - ex);
    }
    if (!structure) return;

    pause_on_screen(report, settings.command_file_active, residual_pause);
    residuals_from_line(x, y, n, sums, alpha, beta);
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
