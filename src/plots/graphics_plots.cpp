#include "plots/graphics_plots.h"

#include <cmath>
#include <optional>
#include <string>

#include "output/layout.h"
#include "plots/axis_ticks.h"
#include "plots/plot_description.h"
#include "plots/svg_figure.h"

namespace tavrin {
namespace {

constexpr int title_length = 80;

// The text of a title: the first line of the layout, blank-filled to 80
// characters (trailing blanks of a layout are never composed).
std::string title_text(const Layout& layout, const Items& items) {
    Composition c = layout.compose(items);
    std::string text = c.lines.empty() ? std::string() : c.lines.front();
    text.resize(title_length, ' ');
    return text;
}

std::string data_title(std::string_view y_name, std::string_view x_name) {
    static const Layout layout("('Y: ', A12, ' vs  X: ', A12, 45X)");
    return title_text(layout, {y_name, x_name});
}

std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

PlotRange range_of(const double* v, int n) {
    PlotRange r{v[0], v[0]};
    r.widen(v, n);
    return r;
}

// The file's range of values about a level of reference (the zero of
// differences and residuals): from the data, taking in the level only
// where it is near them (no farther off than their own spread), so that
// data far from it are not squeezed into a strip of the plot.
PlotRange range_about(PlotRange data, double level) {
    const double spread = data.high - data.low;
    if (data.empty() || (level >= data.low - spread && level <= data.high + spread))
        data.widen(&level, 1);
    if (data.empty()) data = {level - 0.000001, level + 0.000001};
    return data;
}

// What every plot shares on a surface of a mode's size: the frame, the
// mapping of data to pixels and the markers.
class Plot {
public:
    Plot(DrawingSurface& surface, ScreenSize size)
        : surface_(surface), size_(size), frame_(plot_frame(size)) {}
    Plot(const Plot&) = delete;
    Plot& operator=(const Plot&) = delete;

    // Sets the ranges and draws the frame; false, with nothing drawn, when
    // a range is empty.
    bool start(PlotRange x, PlotRange y) {
        x_ = x;
        y_ = y;
        if (x_.empty() || y_.empty()) return false;
        surface_.draw_rectangle_outline(frame_.left - 8, frame_.top - 4, frame_.right + 8,
                                        frame_.bottom + 4);
        return true;
    }

    int column(double x) const { return to_pixel(x, x_.low, x_.high, frame_.xspan, frame_.left); }
    // The y axis points up.
    int row(double y) const {
        return frame_.bottom + frame_.top - to_pixel(y, y_.low, y_.high, frame_.yspan, frame_.top);
    }

    void markers(const std::vector<double>& y, const std::vector<double>& x) {
        for (std::size_t i = 0; i < x.size(); ++i) {
            int px = column(x[i]);
            int py = row(y[i]);
            surface_.draw_ellipse_outline(px - 2, py - 1, px + 2, py + 1);
        }
    }

    // Lines drawn between these two calls are cut at the inside of the frame.
    void clip_to_frame() {
        surface_.set_clip_region(frame_.left - 8 + 1, frame_.top - 4 + 1, frame_.right + 8 - 1,
                                 frame_.bottom + 4 - 1);
    }
    void clip_to_screen() { surface_.set_clip_region(0, 0, size_.width, size_.height); }

    // The left and right screen edges and the x values they stand for.
    int left_edge() const { return 0; }
    int right_edge() const { return size_.width; }
    double left_edge_x() const {
        return from_pixel(left_edge(), x_.low, x_.high, frame_.xspan, frame_.left);
    }
    double right_edge_x() const {
        return from_pixel(right_edge(), x_.low, x_.high, frame_.xspan, frame_.left);
    }

    void text(int row, int column, const std::string& text) {
        surface_.set_text_position(row, column);
        surface_.output_text(text);
    }

    DrawingSurface& surface() { return surface_; }

private:
    DrawingSurface& surface_;
    ScreenSize size_;
    PlotFrame frame_;
    PlotRange x_, y_;
};

// The window's picture of a plot: the frame, the markers, the lines (a curve
// or steps through its points; straight pieces from the left screen edge
// over their breaks to the right screen edge, cut at the frame), the texts.
// False, with nothing drawn, for empty ranges.
bool draw(Plot& plot, const PlotDescription& d) {
    if (!plot.start(d.x_range, d.y_range)) return false;
    plot.markers(d.y, d.x);
    DrawingSurface& s = plot.surface();
    for (const PlotLine& line : d.lines) {
        if (!line.in_window) continue;
        if (line.kind == PlotLine::Kind::across) {
            const double xl = plot.left_edge_x();
            const double xr = plot.right_edge_x();
            plot.clip_to_frame();
            s.move_to(plot.left_edge(), plot.row(line.pieces.front().at(xl)));
            for (std::size_t k = 0; k < line.breaks.size(); ++k) {
                const double c = line.breaks[k];
                s.line_to(plot.column(c), plot.row(line.pieces[k].at(c)));
            }
            s.line_to(plot.right_edge(), plot.row(line.pieces.back().at(xr)));
            plot.clip_to_screen();
        } else if (!line.x.empty()) {
            s.move_to(plot.column(line.x[0]), plot.row(line.y[0]));
            for (std::size_t i = 1; i < line.x.size(); ++i)
                s.line_to(plot.column(line.x[i]), plot.row(line.y[i]));
        }
    }
    for (const PlotText& t : d.texts) plot.text(t.row, t.column, t.text);
    return true;
}

// A plot drawn on the graphics screen: the graphics mode, the drawing, the
// picture shown until one line is read at the keyboard, and the text screen
// again. Returns the line read; nothing after " Degenerate data set.".
std::optional<std::string> draw_on_screen(const GraphicsContext& context,
                                          const PlotDescription& description) {
    static const Layout degenerate("(' Degenerate data set.')");
    GraphicsScreen graphics(context.display);
    ScreenSize size;
    // A failed switch goes unnoticed: the drawing then shows nothing and the
    // plot still waits.
    enter_graphics_mode(graphics, context.resolution, size);
    Plot plot(graphics, size);
    if (!draw(plot, description)) {
        context.screen.write(degenerate);
        graphics.set_video_mode(VideoMode::default_text);
        return std::nullopt;
    }
    graphics.show();
    std::string answer;
    context.screen.read_answer(answer, is_letter_or_blank);
    graphics.set_video_mode(VideoMode::default_text);
    return answer;
}

// The same plot as a figure for print, saved as the next plot file. Empty
// ranges give no file and no message: the character plot, where there is
// one, has told of them.
void draw_to_file(const PlotFileContext& context, const PlotDescription& description) {
    if (context.files.command_stopped()) return;
    std::optional<std::string> figure = svg_figure(description);
    if (figure) context.files.save(*figure);
}

// ---------------------------------------------------------------- the plots

PlotDescription describe_fit(const double* observed, const double* fitted, const double* x, int n,
                             double fraction, std::string_view x_name, std::string_view y_name,
                             int iterations, int kind) {
    PlotDescription d;
    d.name = kind == fit_graphics_lowess ? "LOWESS fit" : "ISOTONE fit";
    if (n >= 1) {
        d.x_range = {x[0], x[n - 1]};
        d.y_range = range_of(observed, n);
        d.y_range.widen(fitted, n);
        d.x.assign(x, x + n);
        d.y.assign(observed, observed + n);
    }
    PlotLine curve;
    curve.kind = kind == fit_graphics_isotone ? PlotLine::Kind::steps : PlotLine::Kind::curve;
    curve.role = "fit";
    curve.fitted = true;
    curve.x = d.x;
    if (n >= 1) curve.y.assign(fitted, fitted + n);
    d.lines.push_back(curve);
    d.texts.push_back({23, 24, data_title(y_name, x_name)});
    if (kind == fit_graphics_lowess) {
        static const Layout non_robust(
            "(7X, 'LOWESS', T34, 'Non-robust fit', T65, '(f =', F4.2, ')')");
        static const Layout robust(
            "(7X, 'LOWESS', T29, 'Robust fit (', I1, ' iterations)', T65, '(f =', F4.2, ')')");
        // The file's heading says this.
        d.texts.push_back({2, 1,
                           iterations == 0 ? title_text(non_robust, {fraction})
                                           : title_text(robust, {iterations, fraction}),
                           false});
        d.heading =
            "LOWESS, " +
            (iterations == 0 ? std::string("non-robust fit")
                             : "robust fit (" + std::to_string(iterations) + " iterations)") +
            ", f = " + short_value(fraction);
    } else {
        d.heading = "ISOTONE: isotonic regression";
    }
    d.x_title = trimmed(x_name);
    d.y_title = trimmed(y_name);
    return d;
}

PlotDescription describe_two_phase(const double* y, const double* x, int n, std::string_view x_name,
                                   std::string_view y_name, double intercept1, double slope1,
                                   double intercept2, double slope2, double change_point,
                                   TwoPhaseFit fit = TwoPhaseFit::two_phase) {
    PlotDescription d;
    d.name = "Two-phase fit";
    const std::string at =
        "the change point " + trimmed(x_name) + " = " + short_value(change_point);
    switch (fit) {
        case TwoPhaseFit::two_phase:
            d.heading = "2PHASE: two lines meeting at " + at;
            break;
        case TwoPhaseFit::zero_left:
            d.heading = "ZERO L: slope 0 left of " + at;
            break;
        case TwoPhaseFit::zero_right:
            d.heading = "ZERO R: slope 0 right of " + at;
            break;
    }
    if (n >= 1) {
        d.x_range = {x[0], x[n - 1]};
        d.y_range = range_of(y, n);
        d.x.assign(x, x + n);
        d.y.assign(y, y + n);
    }
    PlotLine broken;
    broken.kind = PlotLine::Kind::across;
    broken.role = "fit";
    broken.pieces = {{intercept1, slope1, false}, {intercept2, slope2, false}};
    broken.breaks = {change_point};
    broken.fitted = true;
    d.lines.push_back(broken);
    PlotLine mark;
    mark.kind = PlotLine::Kind::upright;
    mark.role = "change point";
    mark.in_window = false;
    mark.breaks = {change_point};
    mark.label = "change point " + short_value(change_point);
    d.lines.push_back(mark);
    d.texts.push_back({23, 24, data_title(y_name, x_name)});
    d.x_title = trimmed(x_name);
    d.y_title = trimmed(y_name);
    return d;
}

PlotDescription describe_transform(const double* y, const double* x, int n, std::string_view name,
                                   double r_squared = 0.0) {
    static const Layout title("('Transformed ', A12, ' vs  Original ', A12, 30X)");
    PlotDescription d;
    d.name = "ACE transformation";
    // R² to the 4 decimals of the report.
    d.heading = "ACE: optimal transformation, R\xC2\xB2 = " +
                short_value(std::round(r_squared * 10000) / 10000);
    if (n >= 1) {
        d.x_range = range_of(x, n);
        d.y_range = range_of(y, n);
        d.x.assign(x, x + n);
        d.y.assign(y, y + n);
    }
    d.texts.push_back({23, 16, title_text(title, {name, name})});
    d.x_title = "Original " + trimmed(name);
    d.y_title = "Transformed " + trimmed(name);
    return d;
}

PlotDescription describe_reference(const double* y, const double* x, int n, int kind,
                                   std::string_view x_name, std::string_view y_name) {
    PlotDescription d;
    switch (kind) {
        case reference_equality:
            d.name = "COMPARE plot of equality";
            d.heading = "COMPARE: the line of equality";
            break;
        case reference_differences:
            d.name = "COMPARE plot of differences";
            d.heading = "COMPARE: differences with the limits of agreement";
            break;
        case reference_scatter:
            d.name = "STRUCTURE scatter plot";
            d.heading = "STRUCTURE: scatter plot";
            break;
        default:
            d.name = "STRUCTURE residual plot";
            d.heading = "STRUCTURE: residuals from the structural relation";
    }
    if (n >= 1) {
        d.x_range = range_of(x, n);
        d.y_range = range_of(y, n);
        if (kind == reference_equality) {
            d.x_range.widen(y, n);
            d.y_range = d.x_range;
        }
        if (kind == reference_differences || kind == reference_residuals) {
            // The zero line stays inside the frame, so that a steady bias
            // shows as the distance of the points from it.
            const double zero = 0.0;
            d.y_range.widen(&zero, 1);
        }
        if (d.y_range.low == d.y_range.high && kind != reference_scatter)
            d.y_range = {-0.000001, 0.000001};
        d.x.assign(x, x + n);
        d.y.assign(y, y + n);
    }
    if (kind == reference_equality || kind == reference_differences ||
        kind == reference_residuals) {
        // y = x through the common range, or the line of zero.
        PlotLine reference;
        reference.kind = PlotLine::Kind::across;
        reference.role = kind == reference_equality ? "equality" : "zero";
        reference.pieces = {kind == reference_equality ? LinePiece{0.0, 1.0, false}
                                                       : LinePiece{0.0, 0.0, true}};
        d.lines.push_back(reference);
    }
    if (n >= 1 && (kind == reference_differences || kind == reference_residuals))
        d.file_y_range = range_about(range_of(y, n), 0.0);
    if (kind == reference_differences && n >= 1) {
        // The mean difference and the limits of agreement, mean ± 1.96 SD
        // (Bland and Altman 1986), in the file only: the bias the plot is
        // read for and the band that holds about 95% of the differences.
        // Each term is divided first, so that differences near the largest
        // reals do not overflow the sums.
        double mean = 0.0;
        for (int i = 0; i < n; ++i) mean += y[i] / n;
        double variance = 0.0;
        for (int i = 0; i < n && n > 1; ++i) {
            const double deviation = y[i] - mean;
            variance += deviation / (n - 1) * deviation;
        }
        const double sd = std::sqrt(variance);
        const double upper = mean + 1.96 * sd, lower = mean - 1.96 * sd;
        auto level = [&d](double at, const char* role, const std::string& label) {
            PlotLine line;
            line.kind = PlotLine::Kind::across;
            line.role = role;
            line.in_window = false;
            line.pieces = {LinePiece{at, 0.0, true}};
            line.label = label;
            d.lines.push_back(line);
        };
        level(mean, "mean difference", "mean " + short_value(mean));
        if (n > 1 && sd > 0 && std::isfinite(upper) && std::isfinite(lower)) {
            level(upper, "upper limit of agreement", "mean + 1.96 SD = " + short_value(upper));
            level(lower, "lower limit of agreement", "mean - 1.96 SD = " + short_value(lower));
            PlotRange with_limits = range_of(y, n);
            with_limits.widen(&upper, 1);
            with_limits.widen(&lower, 1);
            d.file_y_range = range_about(with_limits, 0.0);
        }
    }
    d.texts.push_back({23, 24, data_title(y_name, x_name)});
    d.x_title = trimmed(x_name);
    d.y_title = trimmed(y_name);
    return d;
}

}  // namespace

void graphics_pause(ReportWriter& report) {
    static const Layout prompt("(/, 26X, '[ Press <Enter> to continue ]  ', \\)");
    if (!report.output_is_screen()) return;
    // The pause clears the screen for the plot; in the text mode between
    // plots the emulated adapter shows nothing, and the terminal keeps its
    // lines, so the clearing has no visible effect here.
    report.screen().pause(prompt);
}

void plot_fit_graphics(const GraphicsContext& context, const double* observed, const double* fitted,
                       const double* x, int n, double fraction, std::string_view x_name,
                       std::string_view y_name, int iterations, int kind) {
    draw_on_screen(
        context, describe_fit(observed, fitted, x, n, fraction, x_name, y_name, iterations, kind));
}

void save_fit_plot(const PlotFileContext& context, const double* observed, const double* fitted,
                   const double* x, int n, double fraction, std::string_view x_name,
                   std::string_view y_name, int iterations, int kind) {
    draw_to_file(context,
                 describe_fit(observed, fitted, x, n, fraction, x_name, y_name, iterations, kind));
}

void plot_two_phase_graphics(const GraphicsContext& context, const double* y, const double* x,
                             int n, std::string_view x_name, std::string_view y_name,
                             double intercept1, double slope1, double intercept2, double slope2,
                             double change_point) {
    draw_on_screen(context, describe_two_phase(y, x, n, x_name, y_name, intercept1, slope1,
                                               intercept2, slope2, change_point));
}

void save_two_phase_plot(const PlotFileContext& context, const double* y, const double* x, int n,
                         std::string_view x_name, std::string_view y_name, double intercept1,
                         double slope1, double intercept2, double slope2, double change_point,
                         TwoPhaseFit fit) {
    draw_to_file(context, describe_two_phase(y, x, n, x_name, y_name, intercept1, slope1,
                                             intercept2, slope2, change_point, fit));
}

bool plot_transform_graphics(const GraphicsContext& context, const double* y, const double* x,
                             int n, std::string_view name) {
    std::optional<std::string> answer = draw_on_screen(context, describe_transform(y, x, n, name));
    return answer && !answer->empty() && ((*answer)[0] == 'B' || (*answer)[0] == 'b');
}

void save_transform_plot(const PlotFileContext& context, const double* y, const double* x, int n,
                         std::string_view name, double r_squared) {
    draw_to_file(context, describe_transform(y, x, n, name, r_squared));
}

void plot_reference_graphics(const GraphicsContext& context, const double* y, const double* x,
                             int n, int kind, std::string_view x_name, std::string_view y_name) {
    draw_on_screen(context, describe_reference(y, x, n, kind, x_name, y_name));
}

void save_reference_plot(const PlotFileContext& context, const double* y, const double* x, int n,
                         int kind, std::string_view x_name, std::string_view y_name) {
    draw_to_file(context, describe_reference(y, x, n, kind, x_name, y_name));
}

void save_differences_plot(const PlotFileContext& context, const double* differences,
                           const double* means, int n, std::string_view first_name,
                           std::string_view second_name) {
    static const std::string difference_label = "DIFFERENCE  ", mean_label = "    MEAN    ";
    PlotDescription d = describe_reference(differences, means, n, reference_differences, mean_label,
                                           difference_label);
    const std::string first = trimmed(first_name), second = trimmed(second_name);
    // "A - B": B subtracted from A.
    d.heading = "COMPARE: " + first + " - " + second + ", limits of agreement";
    d.y_title = "Difference " + first + " - " + second;
    d.x_title = "Mean of " + first + " and " + second;
    draw_to_file(context, d);
}

void save_structure_plot(const PlotFileContext& context, const double* y, const double* x, int n,
                         std::string_view x_name, std::string_view y_name, double intercept,
                         double slope) {
    PlotDescription d = describe_reference(y, x, n, reference_scatter, x_name, y_name);
    PlotLine structural;
    structural.kind = PlotLine::Kind::across;
    structural.role = "structural";
    structural.in_window = false;
    structural.fitted = true;
    structural.pieces = {LinePiece{intercept, slope, false}};
    d.lines.push_back(structural);
    d.heading = "STRUCTURE: the structural relation";
    draw_to_file(context, d);
}

}  // namespace tavrin
