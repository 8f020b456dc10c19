// The ACE command side: codes from the transformation mode or from the
// user, logging, the description of the codes, the estimation, and the
// display of each transformation.
#include "procedures/ace/ace.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string_view>

#include "numeric/sort.h"
#include "plots/graphics_plots.h"
#include "procedures/ace/estimation.h"

namespace tavrin {

namespace {

// Where each array lives in the work area (its columns of n values).
struct AceLayout {
    explicit AceLayout(int p_) : p(p_) {}
    int p;
    int response() const { return 1; }
    int predictor(int i) const { return 1 + i; }
    int weights() const { return p + 2; }
    int plot() const { return p + 3; }
    int predictor_transform(int i) const { return p + 3 + i; }
    int response_transform() const { return 2 * p + 4; }
    int scratch() const { return 2 * p + 5; }
};

// Writes the lines to the screen and, when there is one, to the report file.
void write_both(ReportWriter& report, const Layout& layout, const Items& items = {}) {
    report.screen().write(layout, items);
    report.output_unit().write(layout, items);
}

int code_of_letter(char letter) {
    switch (std::toupper(static_cast<unsigned char>(letter))) {
        case 'U':
            return ace::code_unconstrained;
        case 'P':
            return ace::code_periodic;
        case 'M':
            return ace::code_monotone;
        case 'L':
            return ace::code_linear;
        case 'C':
            return ace::code_categorical;
        default:
            return 0;
    }
}

// INDIVIDUAL: a specification letter for the response, then each predictor.
AceEnd ask_codes(ReportWriter& report, const CommandLineSource& read_line, bool from_keyboard,
                 const std::vector<std::string>& names, std::vector<int>& codes) {
    static const Layout choices(
        "(' The possible specifications are:', /, /, '    U: unconstrained transformation', /,"
        " '    M: monotone transformation', /, '    L: linear transformation', /,"
        " '    P: variable assumes periodic values in (0.0, 1.0)', /,"
        " '    C: variable assumes categorical (unorderable) values', /)");
    static const Layout prompt("(' Enter the specification for  ', A12, ':  ', \\)");
    static const Layout invalid("(' Invalid specification . . .')");
    Screen& screen = report.screen();
    int p = static_cast<int>(names.size()) - 1;
    if (from_keyboard) screen.write(choices);
    for (int v = 0; v <= p; ++v) {
        const std::string& name = names[static_cast<std::size_t>(v)];
        if (from_keyboard) screen.write(prompt, {name});
        int code = 0;
        while (code == 0) {
            std::string line;
            if (!read_line(line)) return AceEnd::unreadable;
            std::string_view typed = std::string_view(line).substr(0, 80);
            std::size_t first = typed.find_first_not_of(" \t\r");
            if (first == std::string_view::npos) continue;  // read again, no new prompt
            code = code_of_letter(typed[first]);
            if (code != 0) break;
            if (!from_keyboard) return AceEnd::invalid_transformation;
            screen.write(invalid);
            screen.write(prompt, {name});
        }
        // The response's code is the last one.
        codes[static_cast<std::size_t>(v == 0 ? p : v - 1)] = code;
    }
    return AceEnd::finished;
}

void describe_codes(ReportWriter& report, char mode, const std::vector<int>& codes,
                    const std::vector<std::string>& names) {
    static const Layout by_code[5] = {
        Layout("(1X, A12, ' transformation will be unconstrained.')"),
        Layout("(1X, A12, ' assumes circular (periodic) values.')"),
        Layout("(1X, A12, ' transformation will be monotone.')"),
        Layout("(1X, A12, ' transformation will be linear.')"),
        Layout("(1X, A12, ' assumes categroical (unorderable) values.')"),
    };
    static const Layout response_monotone("(1X, A12, ' transformation will be monotone;')");
    static const Layout others("(' Other transformations will be unconstrained.')");
    static const Layout all_unconstrained("(' All transformations will be unconstrained.')");
    static const Layout all_monotone("(' All transformations will be monotonic.')");
    int p = static_cast<int>(names.size()) - 1;
    report.emit(-1, 1);
    switch (mode) {
        case 'I':
            for (int v = 0; v <= p; ++v) {
                int code = codes[static_cast<std::size_t>(v == 0 ? p : v - 1)];
                report.line(by_code[code - 1], {names[static_cast<std::size_t>(v)]});
            }
            break;
        case 'Y':
            report.line(response_monotone, {names[0]});
            report.line(others, {});
            break;
        case 'M':
            report.line(all_monotone, {});
            break;
        default:
            report.line(all_unconstrained, {});
            break;
    }
    report.emit(-1, 1);
}

// LN ON: every value is logged when all are positive; values at or above
// the exclusion threshold stay as they are.
void log_data(ReportWriter& report, WorkArea& work, int p, int n) {
    static const Layout logging("(/, '    The data will be logged...')");
    static const Layout not_logged("(/, '     ** ** ** Value LE 0.0.   Data will NOT be logged.')");
    write_both(report, logging);
    for (int column = 1; column <= p + 1; ++column) {
        const double* values = work.column(column);
        for (int j = 0; j < n; ++j) {
            if (!(values[j] > 0.0)) {
                write_both(report, not_logged);
                return;
            }
        }
    }
    for (int column = 1; column <= p + 1; ++column) {
        double* values = work.column(column);
        for (int j = 0; j < n; ++j) {
            if (values[j] < ace::exclusion_threshold) values[j] = std::log(values[j]);
        }
    }
}

// The plot cell (1 .. cells) of a value `offset` into a range of `width`:
// floor(offset / width * (cells - 1.0E-5) + 1), the constant in single
// precision, kept inside the plot even for values beyond the double range.
int plot_cell(double offset, double width, int cells) {
    double at = offset / width * (cells - static_cast<double>(1.0e-5f)) + 1.0;
    if (!(at >= 1.0)) return 1;
    if (at >= cells) return cells;
    return static_cast<int>(at);
}

}  // namespace

bool write_transformation_plot(ReportWriter& report, const double* v, const double* t, int n,
                               double* v_copy, double* t_copy, const std::string& name) {
    static const Layout spacing("(/, /)");
    static const Layout plot_line("(4X, 128A1)");
    static const Layout constant("(4X, ' The transformation is constant: no plot.')");
    static const Layout title("(5X, 'Transformed ', A12, ' vs. Original ', A12)");
    constexpr int columns = 50, rows = 19;
    write_both(report, spacing);
    const auto [v_low, v_high] = std::minmax_element(v, v + n);
    const auto [t_low, t_high] = std::minmax_element(t, t + n);
    const bool finite = std::all_of(v, v + n, [](double x) { return std::isfinite(x); }) &&
                        std::all_of(t, t + n, [](double x) { return std::isfinite(x); });
    // A cell shows "+" for one point and "*" for more, whatever order the
    // points come in; only values that order themselves need the walk down
    // the sorted copies that defines the plot.
    auto mark = [](char& cell) { cell = cell == ' ' ? '+' : '*'; };
    const std::string border = " " + std::string(columns, '-');
    const std::string blank_row = "|" + std::string(columns, ' ') + "|";
    auto write_row = [&](std::string_view text) {
        Items items;
        append_chars(items, text);
        write_both(report, plot_line, items);
    };
    if (finite || n < 1) {
        const bool scaled = n >= 1 && *v_high > *v_low && *t_high > *t_low;
        if (!scaled) {
            write_both(report, constant);
        } else {
            const std::size_t width = blank_row.size();
            std::string grid;
            for (int r = 0; r < rows; ++r) grid += blank_row;
            for (int i = 0; i < n; ++i) {
                int r = plot_cell(*t_high - t[i], *t_high - *t_low, rows);
                int c = plot_cell(v[i] - *v_low, *v_high - *v_low, columns);
                mark(grid[static_cast<std::size_t>(r - 1) * width + static_cast<std::size_t>(c)]);
            }
            write_row(border);
            for (int r = 0; r < rows; ++r) {
                write_row(
                    std::string_view(grid).substr(static_cast<std::size_t>(r) * width, width));
            }
            write_row(border);
        }
        write_both(report, title, {name, name});
        return scaled;
    }
    std::copy(v, v + n, v_copy);
    std::copy(t, t + n, t_copy);
    sort_pairs_descending(t_copy, v_copy, n);
    double sorted_t_high = t_copy[0], sorted_t_low = t_copy[n - 1];
    const bool scaled = *v_high > *v_low && sorted_t_high > sorted_t_low;
    if (!scaled) {
        write_both(report, constant);
    } else {
        std::string row = blank_row;
        write_row(border);
        int current = 1;
        for (int i = 0; i < n; ++i) {
            int r = plot_cell(sorted_t_high - t_copy[i], sorted_t_high - sorted_t_low, rows);
            int c = plot_cell(v_copy[i] - *v_low, *v_high - *v_low, columns);
            if (r > current) {
                write_row(row);
                for (int skipped = current + 1; skipped < r; ++skipped) write_row(blank_row);
                current = r;
                row = blank_row;
            }
            mark(row[static_cast<std::size_t>(c)]);
        }
        write_row(row);
        for (int rest = current + 1; rest <= rows; ++rest) write_row(blank_row);
        write_row(border);
    }
    write_both(report, title, {name, name});
    return scaled;
}

double geometric_mean(const double* v, int n) {
    double log_sum = 0.0;
    for (int i = 0; i < n; ++i) log_sum += std::log(v[i]);
    return std::exp(log_sum / n);
}

double box_cox_ss(const double* v, const double* t, int n, double lambda, double g, double* b) {
    // B = (V^λ - 1) / (λ G^(λ-1)) differs by a constant, which SS does not
    // see, from G·((V/G)^λ - 1)/λ = G·expm1(λ·ln(V/G))/λ, and this is the
    // form computed: V^λ - 1 cancels to -1 or to V^λ when V lies far from 1
    // (V^-3 of values near 1E18 is 1E-54), while V/G lies near 1 whatever
    // the units of V. The factor G is taken out: SS is G² times the SS of
    // expm1(λ·ln(V/G))/λ (ln(V/G) itself at λ = 0), so B neither overflows
    // nor vanishes for large or small V, and SS moves with the square of the
    // units as it must.
    const double log_g = std::log(g);
    for (int i = 0; i < n; ++i) {
        const double d = std::log(v[i]) - log_g;
        b[i] = lambda == 0.0 ? d : std::expm1(lambda * d) / lambda;
    }
    double t_mean = 0.0, b_mean = 0.0;
    for (int i = 0; i < n; ++i) {
        t_mean += t[i] / n;
        b_mean += b[i] / n;
    }
    double stt = 0.0, sbb = 0.0, stb = 0.0;
    for (int i = 0; i < n; ++i) {
        double dt = t[i] - t_mean, db = b[i] - b_mean;
        stt += dt * dt;
        sbb += db * db;
        stb += dt * db;
    }
    // On a constant t (tested on the values themselves: its computed mean
    // need not equal it) nothing is explained; rounding must not make the
    // residual sum of squares negative.
    const bool constant_t = std::all_of(t, t + n, [&](double value) { return value == t[0]; });
    double ss = constant_t || !(stt > 0.0) ? sbb : sbb - stb * stb / stt;
    // Powers of very large ratios overflow: the sum is then too large to
    // show, and prints as asterisks like any field it does not fit.
    if (std::isnan(ss)) return std::numeric_limits<double>::infinity();
    if (!(ss > 0.0)) return 0.0;
    return ss * g * g;
}

void box_cox_table_ss(const double* v, const double* t, int n, double g, double* ss,
                      double* scratch) {
    // As box_cox_ss for each λ = k/2, with what does not depend on λ formed
    // once: ln(V/G), and the mean and sum of squares of t. The powers come
    // from three calls of expm1 per value, at |λ·ln(V/G)| for λ = 1/2, 3/2
    // and 5/2; the others from the identities
    //   expm1(2x) = expm1(x)·(expm1(x) + 2),  expm1(-x) = -expm1(x)/(1 + expm1(x)),
    // taken at x >= 0 only, where they lose nothing to cancellation
    // (expm1(x) + 2 > 1, 1 + expm1(x) = e^x >= 1): they agree with expm1 at
    // 2x and -x to a few units in the last place. Where expm1(x) overflows,
    // expm1(-x) is -1.
    double* d = scratch;
    double* half = scratch + n;       // expm1(|d|/2)
    double* three = scratch + 2 * n;  // expm1(3|d|/2)
    double* five = scratch + 3 * n;   // expm1(5|d|/2)
    double* b = scratch + 4 * n;      // and 5n, 6n: the powers of each λ
    const double log_g = std::log(g);
    for (int i = 0; i < n; ++i) {
        d[i] = std::log(v[i]) - log_g;
        const double size = std::fabs(d[i]);
        half[i] = std::expm1(0.5 * size);
        three[i] = std::expm1(1.5 * size);
        five[i] = std::expm1(2.5 * size);
    }
    double t_sum = 0.0;
    for (int i = 0; i < n; ++i) t_sum += t[i];
    const double t_mean = t_sum / n;
    double stt = 0.0;
    for (int i = 0; i < n; ++i) stt += (t[i] - t_mean) * (t[i] - t_mean);
    const bool constant_t = std::all_of(t, t + n, [&](double value) { return value == t[0]; });
    auto doubled = [](double e) { return e * (e + 2.0); };
    // SS(λ) of the values b: the residual sum of squares of b regressed on t,
    // in G² units.
    auto residual_ss = [&](const double* bv) {
        double b_sum = 0.0;
        for (int i = 0; i < n; ++i) b_sum += bv[i];
        const double b_mean = b_sum / n;
        double sbb = 0.0, stb = 0.0;
        for (int i = 0; i < n; ++i) {
            double dt = t[i] - t_mean, db = bv[i] - b_mean;
            sbb += db * db;
            stb += dt * db;
        }
        double value = constant_t || !(stt > 0.0) ? sbb : sbb - stb * stb / stt;
        if (std::isnan(value)) return std::numeric_limits<double>::infinity();
        if (!(value > 0.0)) return 0.0;
        return value * g * g;
    };
    ss[6] = residual_ss(d);  // λ = 0: ln(V/G)
    // For |λ| = m/2: e = expm1(|λ·d|), r = expm1(-|λ·d|), and b = e/λ or r/λ
    // by the sign of λ·d.
    double* e = b;
    double* r = scratch + 5 * n;
    double* bv = scratch + 6 * n;
    for (int m = 1; m <= 6; ++m) {
        switch (m) {
            case 1:
                std::copy(half, half + n, e);
                break;
            case 2:
                for (int i = 0; i < n; ++i) e[i] = doubled(half[i]);
                break;
            case 3:
                std::copy(three, three + n, e);
                break;
            case 4:
                for (int i = 0; i < n; ++i) e[i] = doubled(doubled(half[i]));
                break;
            case 5:
                std::copy(five, five + n, e);
                break;
            default:
                for (int i = 0; i < n; ++i) e[i] = doubled(three[i]);
                break;
        }
        for (int i = 0; i < n; ++i) r[i] = std::isinf(e[i]) ? -1.0 : -e[i] / (1.0 + e[i]);
        for (int k : {m, -m}) {
            const double lambda = k / 2.0;
            for (int i = 0; i < n; ++i) bv[i] = ((k < 0) != (d[i] < 0.0) ? r[i] : e[i]) / lambda;
            ss[k + 6] = residual_ss(bv);
        }
    }
}

void write_box_cox_table(ReportWriter& report, const double* v, const double* t, int n,
                         const std::string& name, double* scratch) {
    static const Layout unavailable1("(18X, 'Box-Cox tansformations are not available for')");
    static const Layout unavailable2("(23X, 'variables with 0 or negative values.')");
    static const Layout title("(33X, A12)");
    static const Layout heading("(28X, 'lambda', 7X, 'SS(lambda)')");
    static const Layout line("(29X, F4.1, F18.4)");
    if (std::any_of(v, v + n, [](double value) { return !(value > 0.0); })) {
        report.line(unavailable1, {}, 1, 0);
        report.line(unavailable2, {}, 0, 1);
        return;
    }
    report.line(title, {name}, 1, 0);
    report.line(heading, {}, 1, 1);
    double ss[13];
    box_cox_table_ss(v, t, n, geometric_mean(v, n), ss, scratch);
    for (int k = -6; k <= 6; ++k) report.line(line, {k / 2.0, ss[k + 6]});
}

namespace {

// Each transformation against its variable, the response first: a graphics
// plot (B for the Box-Cox table) when the report goes to the screen alone and
// graphics can be shown, else the character plot; the table whenever a
// report file takes the copy.
void show_transformations(ReportWriter& report, GraphicsDisplay& display,
                          const AceSettings& settings, WorkArea& work, const AceLayout& at, int n,
                          const std::vector<std::string>& names, double* scratch,
                          double r_squared) {
    static const Layout enter_b(
        "(/, 21X, 'Enter B when a plot is displayed to get', /, 20X,"
        " 'information about Box-Cox transformations')");
    static const Layout press_enter("(/, 24X, '[ Press <Enter> to continue ]  ', \\)");
    Screen& screen = report.screen();
    bool on_screen = report.output_is_screen();
    bool graphics = on_screen && settings.graphics_available;
    if (on_screen) {
        if (graphics) screen.write(enter_b);
        screen.pause(press_enter);
    }
    GraphicsContext context{display, screen, settings.resolution};
    for (int v = 0; v <= at.p; ++v) {
        if (screen.interrupted()) return;
        const double* original = work.column(v == 0 ? at.response() : at.predictor(v));
        const double* transformed =
            work.column(v == 0 ? at.response_transform() : at.predictor_transform(v));
        const std::string& name = names[static_cast<std::size_t>(v)];
        bool table = !on_screen;
        if (graphics) {
            table = plot_transform_graphics(context, transformed, original, n, name);
        } else if (write_transformation_plot(report, original, transformed, n,
                                             work.column(at.plot()), scratch, name) &&
                   settings.plot_files != nullptr) {
            save_transform_plot(*settings.plot_files, transformed, original, n, name, r_squared);
        }
        if (table) {
            write_box_cox_table(report, original, transformed, n, name, scratch);
            if (on_screen && v < at.p) {
                std::string ignored;
                screen.read_line(ignored);
            }
        }
    }
}

}  // namespace

AceEnd ace_procedure(ReportWriter& report, GraphicsDisplay& display, const AceSettings& settings,
                     const CommandLineSource& read_line, WorkArea& work, int p, int n,
                     const std::vector<std::string>& names) {
    static const Layout too_few("(' ACE needs at least', I2, ' complete cases.')");
    static const Layout stand_by("(' Please stand by . . .')");
    Screen& screen = report.screen();
    if (n < ace_minimum_cases) {
        screen.begin_failure();
        screen.write(too_few, {ace_minimum_cases});
        return AceEnd::too_few_cases;
    }

    std::vector<int> codes(static_cast<std::size_t>(p + 1), ace::code_unconstrained);
    if (settings.mode == 'M') {
        std::fill(codes.begin(), codes.end(), ace::code_monotone);
    } else if (settings.mode == 'Y') {
        codes.back() = ace::code_monotone;
    } else if (settings.mode == 'I') {
        AceEnd asked = ask_codes(report, read_line, settings.from_keyboard, names, codes);
        if (asked != AceEnd::finished) return asked;
    }
    if (settings.logging) log_data(report, work, p, n);

    AceLayout at(p);
    std::fill(work.column(at.weights()), work.column(at.weights()) + n, 1.0);
    describe_codes(report, settings.mode, codes, names);
    screen.write_progress(stand_by);

    const int rows = work.rows();
    std::vector<int> order(static_cast<std::size_t>((p + 1) * n));
    ace::Arrays arrays;
    arrays.p = p;
    arrays.n = n;
    arrays.x = {work.column(at.predictor(1)), rows};
    arrays.y = work.column(at.response());
    arrays.w = work.column(at.weights());
    arrays.codes = codes.data();
    arrays.tx = {work.column(at.predictor_transform(1)), rows};
    arrays.ty = work.column(at.response_transform());
    arrays.z = {work.column(at.scratch()), rows};
    arrays.order = order.data();
    double span = n >= ace::small_data_cases ? 0.0 : ace::small_data_span;
    const ace::Result estimate = ace::estimate_ace(arrays, ace::tolerance, span, report);
    if (estimate.error == ace::stopped_by_interrupt) return AceEnd::interrupted;
    if (estimate.error != 0) return AceEnd::estimation_failed;

    show_transformations(report, display, settings, work, at, n, names, arrays.z(1), estimate.rsq);
    return screen.stopped_by_interrupt() ? AceEnd::interrupted : AceEnd::finished;
}

}  // namespace tavrin
