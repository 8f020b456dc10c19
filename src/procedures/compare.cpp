// The agreement of two methods of measurement after Bland and Altman (1986):
// the differences plotted against the averages, and a one-sample t test of
// a zero mean difference; with the line of equality and the structural
// relation of the two methods beside them.
#include "procedures/compare.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "numeric/probability.h"
#include "numeric/rounding.h"
#include "numeric/scaling.h"
#include "plots/character_plot.h"
#include "procedures/pair_sums.h"

namespace tavrin {

namespace {

constexpr int plot_rows = 19;
constexpr int plot_columns = 51;
constexpr int classes = 20;
constexpr int histogram_rows = 6;

// Position k of the string stands for a cell holding k - 1 points; the
// asterisk for ten or more.
constexpr std::string_view count_symbols = " +23456789*";

// Writes straight to the output unit, not through the report line writer:
// on the screen when the report goes there only, else only into the file.
void write_to_output(ReportWriter& report, const Layout& layout, const Items& items = {}) {
    if (report.output_is_screen()) {
        report.screen().write(layout, items);
    } else {
        report.output_unit().write(layout, items);
    }
}

// The class (1..20) of a difference in the histogram over [low, low + width].
int histogram_class(double d, double low, double width) {
    double position = (d - low) * classes / width + 1;
    if (!(position >= 1)) return 1;
    if (position >= classes) return classes;
    return static_cast<int>(position);
}

}  // namespace

bool print_agreement_plot(ReportWriter& report, const double* v, const double* h, int n, int kind,
                          std::string_view v_label, std::string_view h_label, int exponent) {
    static const Layout constant("(' Degenerate data set.  Processing ceases.')");
    static const Layout all_equal("(/, ' Residuals are all ', F14.7)");
    static const Layout degenerate("(/, ' Degenerate data set.')");
    static const Layout equality_heading(
        "(17X, ' Y: ', A12, ' vs. X: ', A12, '    (r =', F6.4, ')')");
    static const Layout heading("(17X, ' Y: ', A12, ' vs. X: ', A12)");
    static const Layout border("(16X, 62A1)");
    static const Layout labelled_row("(1X, G13.7, 62A1)");
    static const Layout inner_row("(15X, 62A1)");
    static const Layout axis("(14X, G13.7, 32X, G13.7)");

    if (n < 1) return false;
    // Cells are found from the values brought near 1 by a power of two, so
    // that a range such as 1.5E308 - (-1.5E308) does not overflow; the axis
    // values are printed in the data's units (v and h times 2^exponent).
    const int e = scaling_exponent(v, n, h, n);
    auto scaled = [e](double value) { return times_power_of_two(value, -e); };
    auto in_data_units = [exponent](double value) { return times_power_of_two(value, exponent); };
    double vmin = *std::min_element(v, v + n);
    double vmax = *std::max_element(v, v + n);
    double hmin = *std::min_element(h, h + n);
    double hmax = *std::max_element(h, h + n);
    double r = 0;
    char marker = '.';
    if (kind == agreement_equality) {
        // A constant variable (tested as equal values) has no correlation.
        if (!correlation_of(h, v, n, r)) {
            report.line(constant, {}, 1, 0);
            return false;
        }
        // One range on both axes, so that the line of equality is the diagonal.
        vmin = hmin = std::min(vmin, hmin);
        vmax = hmax = std::max(vmax, hmax);
    } else {
        marker = '-';
        if (!(vmin < vmax)) {
            report.screen().write(all_equal, {in_data_units(v[0])});
            return false;
        }
        vmin = std::min(vmin, 0.0);
        vmax = std::max(vmax, 0.0);
        // Differences of huge values of opposite signs can lie beyond the
        // reals in the data's units: such a plot has no axis values to show.
        const bool representable = std::isfinite(std::ldexp(vmin, exponent)) &&
                                   std::isfinite(std::ldexp(vmax, exponent)) &&
                                   std::isfinite(std::ldexp(hmin, exponent)) &&
                                   std::isfinite(std::ldexp(hmax, exponent));
        if (!(hmin < hmax) || !representable) {
            report.screen().write(degenerate);
            return false;
        }
    }

    if (kind == agreement_equality) {
        report.line(equality_heading, {v_label, h_label, r}, 1, 0);
    } else {
        report.line(heading, {v_label, h_label}, 1, 0);
    }

    // grid[row - 1][column - 1], row 1 at the bottom.
    std::array<std::array<char, plot_columns>, plot_rows> grid;
    for (auto& row : grid) row.fill(' ');
    auto cell = [&grid](int row, int column) -> char& {
        return grid[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
    };
    if (kind == agreement_equality) {
        for (int c = 1; c <= plot_columns; ++c) {
            cell(fit_plot_cell(c - 1, 0, plot_columns - 1, plot_rows), c) = marker;
        }
    } else {
        int zero_row = fit_plot_cell(0, scaled(vmin), scaled(vmax), plot_rows);
        for (int c = 1; c <= plot_columns; ++c) cell(zero_row, c) = marker;
    }
    for (int i = 0; i < n; ++i) {
        char& shown = cell(fit_plot_cell(scaled(v[i]), scaled(vmin), scaled(vmax), plot_rows),
                           fit_plot_cell(scaled(h[i]), scaled(hmin), scaled(hmax), plot_columns));
        if (shown == marker) {
            shown = '+';
        } else {
            std::size_t k = count_symbols.substr(0, 10).find(shown);
            shown = k == std::string_view::npos ? '*' : count_symbols[k + 1];
        }
    }

    Items dashes;
    append_chars(dashes, std::string(plot_columns, '-'));
    report.line(border, dashes);
    Items items;
    for (int row = plot_rows; row >= 1; --row) {
        items.clear();
        if (row == plot_rows || row == 1) {
            items.emplace_back(in_data_units(row == plot_rows ? vmax : vmin));
            append_chars(items, " ");
        }
        const auto& cells = grid[static_cast<std::size_t>(row - 1)];
        append_framed_row(items, std::string_view(cells.data(), cells.size()));
        report.line(row == plot_rows || row == 1 ? labelled_row : inner_row, items);
    }
    report.line(border, dashes);
    report.line(axis, {in_data_units(hmin), in_data_units(hmax)});
    return true;
}

void differences_summary(ReportWriter& report, const double* d, int n, std::string_view name2,
                         std::string_view name1, int exponent) {
    static const Layout names("(/, /, 1X, A12, ' - ', A12)");
    static const Layout histogram_row("(20X, 20A1)");
    static const Layout scale("(17X, 'min--------------------max')");
    static const Layout cases("(17X, '    an ', A1, ' =', I5, ' cases')");
    static const Layout one_case("(17X, '    an ', A1, ' =    1 case')");
    static const Layout t_test(
        "(/, 6X, 'mean', F16.4, '   |    t', F13.2, /, 6X, 'SD  ', F16.4, '   |    df', I12, /, "
        "6X, 'SEM ', F16.4, '   |    P-value', F7.4, /, 6X, 'sample size', I9)");
    if (n < 1) return;

    write_to_output(report, names, {name1, name2});

    double low = *std::min_element(d, d + n);
    double high = *std::max_element(d, d + n);
    double width = high - low;
    if (!(width > 0)) {
        // Equal differences: an interval around them, the case in its middle
        // (its half width at least 1 in the data's units).
        double half = std::max(std::ldexp(1.0, -exponent), std::abs(d[0]) / 2);
        low = d[0] - half;
        high = d[0] + half;
        width = high - low;
    }
    std::array<int, classes + 1> count{};
    for (int i = 0; i < n; ++i)
        ++count[static_cast<std::size_t>(histogram_class(d[i], low, width))];
    int largest = *std::max_element(count.begin(), count.end());
    int unit = (largest + histogram_rows - 1) / histogram_rows;  // cases per mark
    for (int row = histogram_rows; row >= 1; --row) {
        std::string marks_in_row;
        for (int k = 1; k <= classes; ++k) {
            int marks = (count[static_cast<std::size_t>(k)] + unit - 1) / unit;
            marks_in_row += marks >= row ? 'H' : ' ';
        }
        Items items;
        append_chars(items, std::move(marks_in_row));
        write_to_output(report, histogram_row, items);
    }
    write_to_output(report, scale);
    if (low <= 0 && 0 <= high) {
        Items items;
        for (int k = 1; k < histogram_class(0, low, width); ++k) items.emplace_back(' ');
        items.emplace_back('0');
        write_to_output(report, histogram_row, items);
    }
    if (unit > 1) {
        write_to_output(report, cases, {'H', unit});
    } else {
        write_to_output(report, one_case, {'H'});
    }

    // The mean and the sum of squares about it from deviations from a
    // central difference (so that a common offset of the differences costs
    // no digits). Differences without spread (essentially constant: their
    // SD within the rounding of their mean, as PAIRED and REGRESS judge
    // them) give t = 0. The differences themselves were brought near 1 by
    // the caller when needed; mean, SD and SEM are shown in the data's units.
    const CentredSums sums = centred_sums(d, n, 0);
    const double mean = sums.mean;
    const double sd = n > 1 ? std::sqrt(sums.sum_of_squares / (n - 1)) : 0;
    const double sem = sd / std::sqrt(n);
    const double t = essentially_constant(mean, sd) ? 0 : mean / sem;
    const int df = n - 1;
    double p = 1;
    if (df > 0 && !std::isnan(t)) {
        double tail = 1;
        if (f_upper_tail(t * t, 1, df, tail) == BetaStatus::ok) p = tail;
    }
    write_to_output(report, t_test,
                    {std::ldexp(mean, exponent), t, std::ldexp(sd, exponent), df,
                     std::ldexp(sem, exponent), Probability{p}, n});
}

void compare_methods(ReportWriter& report, double* v1, double* v2, double* d, double* a, int n,
                     const CompareSettings& settings) {
    static const Layout pause("(27X, '[ Press <Enter> to continue ]  ', \\)");
    static const Layout listing_heading(
        "(8X, A12, 4X, A12, 4X, ' Difference ', 4X, '  Average   ')");
    static const Layout listing_line("(2X, 4F16.6)");
    const StructureSettings& s = settings.structure;
    const bool active = s.command_file_active;

    // The differences and averages of the values brought near 1 by a power
    // of two when they are far from it (exact), so that neither overflows;
    // ordinary data (e = 0) are used as they are. The character plot and the
    // summary work on these and show their numbers in the data's units; the
    // graphics and the plot files, and the columns afterwards, hold the
    // data's differences and averages (a difference beyond the reals as the
    // largest real of its sign: plots take finite values; the listing shows
    // it as asterisks either way).
    const int e = scaling_exponent(v1, n, v2, n);
    auto scaled_columns = [&] {
        for (int i = 0; i < n; ++i) {
            const double x1 = times_power_of_two(v1[i], -e);
            const double x2 = times_power_of_two(v2[i], -e);
            d[i] = x1 - x2;
            a[i] = (x1 + x2) / 2;
        }
    };
    auto data_columns = [&] {
        for (int i = 0; i < n; ++i) {
            d[i] = scale_up_finite(d[i], e);
            a[i] = scale_up_finite(a[i], e);
        }
    };
    scaled_columns();

    if (s.graphics != nullptr && report.output_is_screen()) {
        data_columns();
        plot_reference_graphics(*s.graphics, v1, v2, n, reference_equality, s.second_name,
                                s.first_name);
        plot_reference_graphics(*s.graphics, d, a, n, reference_differences, "    MEAN    ",
                                "DIFFERENCE  ");
    } else {
        // Each character plot drawn is also saved as a file, in the graphics
        // plot's picture.
        bool drawn = print_agreement_plot(report, v1, v2, n, agreement_equality, s.first_name,
                                          s.second_name);
        if (drawn && s.plot_files != nullptr) {
            save_reference_plot(*s.plot_files, v1, v2, n, reference_equality, s.second_name,
                                s.first_name);
        }
        pause_on_screen(report, active, pause);
        drawn = print_agreement_plot(report, d, a, n, agreement_differences, "    DIFF    ",
                                     "     AVG    ", e);
        if (drawn && s.plot_files != nullptr) {
            data_columns();
            save_differences_plot(*s.plot_files, d, a, n, s.first_name, s.second_name);
        }
        pause_on_screen(report, active, pause);
    }

    structural_relation(report, v2, v1, v2, v1, n, s, StructureMode::compare);
    pause_on_screen(report, active, pause);
    scaled_columns();
    differences_summary(report, d, n, s.second_name, s.first_name, e);
    data_columns();

    if (settings.monitor) {
        pause_on_screen(report, active, pause);
        report.line(listing_heading, {s.first_name, s.second_name}, 2, 1);
        for (int i = 0; i < n; ++i) report.line(listing_line, {v1[i], v2[i], d[i], a[i]});
    }
}

}  // namespace tavrin
