#include "plots/graphics_plots.h"

#include <optional>
#include <string>

#include "output/layout.h"
#include "plots/svg_surface.h"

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
    bool start(Range x, Range y) {
        x_ = x;
        y_ = y;
        if (!(x_.low < x_.high) || !(y_.low < y_.high)) return false;
        surface_.draw_rectangle_outline(frame_.left - 8, frame_.top - 4, frame_.right + 8,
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
    Range x_, y_;
};

// A plot drawn on the graphics screen: the graphics mode, the drawing (a
// callable that draws on a Plot and returns false for empty ranges), the
// picture shown until one line is read at the keyboard, and the text screen
// again. Returns the line read; nothing after " Degenerate data set.".
template <typename Drawing>
std::optional<std::string> draw_on_screen(const GraphicsContext& context, const Drawing& drawing) {
    static const Layout degenerate("(' Degenerate data set.')");
    GraphicsScreen graphics(context.display);
    ScreenSize size;
    // A failed switch goes unnoticed: the drawing then shows nothing and the
    // plot still waits.
    enter_graphics_mode(graphics, context.resolution, size);
    Plot plot(graphics, size);
    if (!drawing(plot)) {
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

// The same plot recorded as SVG and saved as the next plot file. Empty
// ranges give no file and no message: the character plot, where there is
// one, has told of them.
template <typename Drawing>
void draw_to_file(const PlotFileContext& context, const Drawing& drawing) {
    const ScreenSize size = graphics_mode_size(context.resolution);
    SvgSurface svg(size);
    Plot plot(svg, size);
    if (!drawing(plot)) return;
    context.files.save(svg.document());
}

// ---------------------------------------------------------------- the plots

bool draw_fit(Plot& plot, const double* observed, const double* fitted, const double* x, int n,
              double fraction, std::string_view x_name, std::string_view y_name, int iterations,
              int kind) {
    Range x_range, y_range;
    if (n >= 1) {
        x_range = {x[0], x[n - 1]};
        y_range = range_of(observed, n);
        y_range.widen(fitted, n);
    }
    if (!plot.start(x_range, y_range)) return false;
    plot.markers(observed, x, n);
    plot.surface().move_to(plot.column(x[0]), plot.row(fitted[0]));
    for (int i = 1; i < n; ++i) plot.surface().line_to(plot.column(x[i]), plot.row(fitted[i]));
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
    return true;
}

bool draw_two_phase(Plot& plot, const double* y, const double* x, int n, std::string_view x_name,
                    std::string_view y_name, double intercept1, double slope1, double intercept2,
                    double slope2, double change_point) {
    Range x_range, y_range;
    if (n >= 1) {
        x_range = {x[0], x[n - 1]};
        y_range = range_of(y, n);
    }
    if (!plot.start(x_range, y_range)) return false;
    plot.markers(y, x, n);
    double xl = plot.left_edge_x();
    double xr = plot.right_edge_x();
    DrawingSurface& s = plot.surface();
    plot.clip_to_frame();
    s.move_to(plot.left_edge(), plot.row(intercept1 + slope1 * xl));
    s.line_to(plot.column(change_point), plot.row(intercept1 + slope1 * change_point));
    s.line_to(plot.right_edge(), plot.row(intercept2 + slope2 * xr));
    plot.clip_to_screen();
    plot.text(23, 24, data_title(y_name, x_name));
    return true;
}

bool draw_transform(Plot& plot, const double* y, const double* x, int n, std::string_view name) {
    static const Layout title("('Transformed ', A12, ' vs  Original ', A12, 30X)");
    Range x_range, y_range;
    if (n >= 1) {
        x_range = range_of(x, n);
        y_range = range_of(y, n);
    }
    if (!plot.start(x_range, y_range)) return false;
    plot.markers(y, x, n);
    plot.text(23, 16, title_text(title, {name, name}));
    return true;
}

bool draw_reference(Plot& plot, const double* y, const double* x, int n, int kind,
                    std::string_view x_name, std::string_view y_name) {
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
    if (!plot.start(x_range, y_range)) return false;
    plot.markers(y, x, n);
    if (kind == reference_equality || kind == reference_differences ||
        kind == reference_residuals) {
        // y = x through the common range, or the line of zero.
        bool identity = kind == reference_equality;
        double xl = plot.left_edge_x();
        double xr = plot.right_edge_x();
        DrawingSurface& s = plot.surface();
        plot.clip_to_frame();
        s.move_to(plot.left_edge(), plot.row(identity ? xl : 0.0));
        s.line_to(plot.right_edge(), plot.row(identity ? xr : 0.0));
        plot.clip_to_screen();
    }
    plot.text(23, 24, data_title(y_name, x_name));
    return true;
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
    draw_on_screen(context, [&](Plot& plot) {
        return draw_fit(plot, observed, fitted, x, n, fraction, x_name, y_name, iterations, kind);
    });
}

void save_fit_plot(const PlotFileContext& context, const double* observed, const double* fitted,
                   const double* x, int n, double fraction, std::string_view x_name,
                   std::string_view y_name, int iterations, int kind) {
    draw_to_file(context, [&](Plot& plot) {
        return draw_fit(plot, observed, fitted, x, n, fraction, x_name, y_name, iterations, kind);
    });
}

void plot_two_phase_graphics(const GraphicsContext& context, const double* y, const double* x,
                             int n, std::string_view x_name, std::string_view y_name,
                             double intercept1, double slope1, double intercept2, double slope2,
                             double change_point) {
    draw_on_screen(context, [&](Plot& plot) {
        return draw_two_phase(plot, y, x, n, x_name, y_name, intercept1, slope1, intercept2, slope2,
                              change_point);
    });
}

void save_two_phase_plot(const PlotFileContext& context, const double* y, const double* x, int n,
                         std::string_view x_name, std::string_view y_name, double intercept1,
                         double slope1, double intercept2, double slope2, double change_point) {
    draw_to_file(context, [&](Plot& plot) {
        return draw_two_phase(plot, y, x, n, x_name, y_name, intercept1, slope1, intercept2, slope2,
                              change_point);
    });
}

bool plot_transform_graphics(const GraphicsContext& context, const double* y, const double* x,
                             int n, std::string_view name) {
    std::optional<std::string> answer =
        draw_on_screen(context, [&](Plot& plot) { return draw_transform(plot, y, x, n, name); });
    return answer && !answer->empty() && ((*answer)[0] == 'B' || (*answer)[0] == 'b');
}

void save_transform_plot(const PlotFileContext& context, const double* y, const double* x, int n,
                         std::string_view name) {
    draw_to_file(context, [&](Plot& plot) { return draw_transform(plot, y, x, n, name); });
}

void plot_reference_graphics(const GraphicsContext& context, const double* y, const double* x,
                             int n, int kind, std::string_view x_name, std::string_view y_name) {
    draw_on_screen(context,
                   [&](Plot& plot) { return draw_reference(plot, y, x, n, kind, x_name, y_name); });
}

void save_reference_plot(const PlotFileContext& context, const double* y, const double* x, int n,
                         int kind, std::string_view x_name, std::string_view y_name) {
    draw_to_file(context,
                 [&](Plot& plot) { return draw_reference(plot, y, x, n, kind, x_name, y_name); });
}

}  // namespace tavrin
