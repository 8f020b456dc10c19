#include "plots/graphics_plots.h"

#include <string>

#include "output/layout.h"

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

struct Range {
    double low = 0.0;
    double high = 0.0;
    void widen(const double* v, int n) {
        for (int i = 0; i < n; ++i) {
            if (v[i] < low) low = v[i];
            if (v[i] > high) high = v[i];
        }
    }
};

Range range_of(const double* v, int n) {
    Range r{v[0], v[0]};
    r.widen(v, n);
    return r;
}

// The steps every plot shares: the graphics mode, the frame, the mapping of
// data to pixels, the markers, the wait at the keyboard and the way back to
// the text screen.
class Plot {
public:
    explicit Plot(const GraphicsContext& context) : context_(context), graphics_(context.display) {
        // A failed switch goes unnoticed: the drawing then shows nothing and
        // the plot still waits.
        enter_graphics_mode(graphics_, context.resolution, size_);
        frame_ = plot_frame(size_);
    }
    Plot(const Plot&) = delete;
    Plot& operator=(const Plot&) = delete;

    // Sets the ranges and draws the frame; false after " Degenerate data set."
    // when a range is empty (the text screen is back then).
    bool start(Range x, Range y) {
        x_ = x;
        y_ = y;
        if (!(x_.low < x_.high) || !(y_.low < y_.high)) {
            static const Layout degenerate("(' Degenerate data set.')");
            context_.screen.write(degenerate);
            graphics_.set_video_mode(VideoMode::default_text);
            return false;
        }
        graphics_.draw_rectangle_outline(frame_.left - 8, frame_.top - 4, frame_.right + 8,
                                         frame_.bottom + 4);
        return true;
    }

    int column(double x) const { return to_pixel(x, x_.low, x_.high, frame_.xspan, frame_.left); }
    // The y axis points up.
    int row(double y) const {
        return frame_.bottom + frame_.top - to_pixel(y, y_.low, y_.high, frame_.yspan, frame_.top);
    }

    void markers(const double* y, const double* x, int n) {
        for (int i = 0; i < n; ++i) {
            int px = column(x[i]);
            int py = row(y[i]);
            graphics_.draw_ellipse_outline(px - 2, py - 1, px + 2, py + 1);
        }
    }

    // Lines drawn between these two calls are cut at the inside of the frame.
    void clip_to_frame() {
        graphics_.set_clip_region(frame_.left - 8 + 1, frame_.top - 4 + 1, frame_.right + 8 - 1,
                                  frame_.bottom + 4 - 1);
    }
    void clip_to_screen() { graphics_.set_clip_region(0, 0, size_.width, size_.height); }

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
        graphics_.set_text_position(row, column);
        graphics_.output_text(text);
    }

    // Shows the picture and waits for one line at the keyboard.
    std::string wait() {
        graphics_.show();
        std::string answer;
        context_.screen.read_line(answer);
        return answer;
    }

    void finish() { graphics_.set_video_mode(VideoMode::default_text); }

    GraphicsScreen& graphics() { return graphics_; }

private:
    const GraphicsContext& context_;
    GraphicsScreen graphics_;
    ScreenSize size_;
    PlotFrame frame_;
    Range x_, y_;
};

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
    Plot plot(context);
    Range x_range, y_range;
    if (n >= 1) {
        x_range = {x[0], x[n - 1]};
        y_range = range_of(observed, n);
        y_range.widen(fitted, n);
    }
    if (!plot.start(x_range, y_range)) return;
    plot.markers(observed, x, n);
    plot.graphics().move_to(plot.column(x[0]), plot.row(fitted[0]));
    for (int i = 1; i < n; ++i) plot.graphics().line_to(plot.column(x[i]), plot.row(fitted[i]));
    plot.text(23, 24, data_title(y_name, x_name));
    if (kind == fit_graphics_lowess) {
        static const Layout non_robust(
            "(7X, 'LOWESS', T34, 'Non-robust fit', T65, '(f =', F4.2, ')')");
        static const Layout robust(
            "(7X, 'LOWESS', T29, 'Robust fit (', I1, ' iterations)', T65, '(f =', F4.2, ')')");
        plot.text(2, 1,
                  iterations == 0 ? title_text(non_robust, {fraction})
                                  : title_text(robust, {iterations, fraction}));
    }
    plot.wait();
    plot.finish();
}

void plot_two_phase_graphics(const GraphicsContext& context, const double* y, const double* x,
                             int n, std::string_view x_name, std::string_view y_name,
                             double intercept1, double slope1, double intercept2, double slope2,
                             double change_point) {
    Plot plot(context);
    Range x_range, y_range;
    if (n >= 1) {
        x_range = {x[0], x[n - 1]};
        y_range = range_of(y, n);
    }
    if (!plot.start(x_range, y_range)) return;
    plot.markers(y, x, n);
    double xl = plot.left_edge_x();
    double xr = plot.right_edge_x();
    GraphicsScreen& g = plot.graphics();
    plot.clip_to_frame();
    g.move_to(plot.left_edge(), plot.row(intercept1 + slope1 * xl));
    g.line_to(plot.column(change_point), plot.row(intercept1 + slope1 * change_point));
    g.line_to(plot.right_edge(), plot.row(intercept2 + slope2 * xr));
    plot.clip_to_screen();
    plot.text(23, 24, data_title(y_name, x_name));
    plot.wait();
    plot.finish();
}

bool plot_transform_graphics(const GraphicsContext& context, const double* y, const double* x,
                             int n, std::string_view name) {
    static const Layout title("('Transformed ', A12, ' vs  Original ', A12, 30X)");
    Plot plot(context);
    Range x_range, y_range;
    if (n >= 1) {
        x_range = range_of(x, n);
        y_range = range_of(y, n);
    }
    if (!plot.start(x_range, y_range)) return false;
    plot.markers(y, x, n);
    plot.text(23, 16, title_text(title, {name, name}));
    std::string answer = plot.wait();
    plot.finish();
    return !answer.empty() && (answer[0] == 'B' || answer[0] == 'b');
}

void plot_reference_graphics(const GraphicsContext& context, const double* y, const double* x,
                             int n, int kind, std::string_view x_name, std::string_view y_name) {
    Plot plot(context);
    Range x_range, y_range;
    if (n >= 1) {
        x_range = range_of(x, n);
        y_range = range_of(y, n);
        if (kind == reference_equality) {
            x_range.widen(y, n);
            y_range = x_range;
        }
        if (kind == reference_differences || kind == reference_residuals) {
            // The zero line stays inside the frame, so that a steady bias
            // shows as the distance of the points from it.
            const double zero = 0.0;
            y_range.widen(&zero, 1);
        }
        if (y_range.low == y_range.high && kind != reference_scatter)
            y_range = {-0.000001, 0.000001};
    }
    if (!plot.start(x_range, y_range)) return;
    plot.markers(y, x, n);
    if (kind == reference_equality || kind == reference_differences ||
        kind == reference_residuals) {
        // y = x through the common range, or the line of zero.
        bool identity = kind == reference_equality;
        double xl = plot.left_edge_x();
        double xr = plot.right_edge_x();
        GraphicsScreen& g = plot.graphics();
        plot.clip_to_frame();
        g.move_to(plot.left_edge(), plot.row(identity ? xl : 0.0));
        g.line_to(plot.right_edge(), plot.row(identity ? xr : 0.0));
        plot.clip_to_screen();
    }
    plot.text(23, 24, data_title(y_name, x_name));
    plot.wait();
    plot.finish();
}

}  // namespace tavrin
