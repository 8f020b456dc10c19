#include "plots/graphics.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "plots/font.h"

namespace tavrin {
namespace {

// Pixel coordinates are held within +-2^29 so that the exact line
// arithmetic below stays inside 64 bits.
constexpr long long coordinate_limit = 1LL << 29;
// to_pixel holds its results closer in, so that bottom + top - to_pixel(...)
// is still a coordinate.
constexpr double pixel_limit = static_cast<double>(1LL << 28);

int held(long long v) {
    return static_cast<int>(std::clamp(v, -coordinate_limit, coordinate_limit));
}

// a / b rounded towards minus infinity, for b > 0.
long long floor_div(long long a, long long b) {
    long long q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The frame factors are single-precision constants. Each enters the 64-bit
// product as its exact single-precision value, and the product is not rounded
// back to single precision: 640 x 0.9 is then 575.99998..., so the frame's
// right edge is column 575 (rounded to single precision it would be 576).
constexpr double factor_one_tenth = static_cast<double>(0.1f);
constexpr double factor_nine_tenths = static_cast<double>(0.9f);
constexpr double factor_eight_tenths = static_cast<double>(0.8f);

// One pixel short of a whole span, so that the largest value lands on the
// last pixel of the frame rather than one past it.
constexpr double span_margin = 0.999999;

}  // namespace

ScreenSize mode_size(VideoMode mode) {
    switch (mode) {
        case VideoMode::cga_two_colour:
            return {640, 200};
        case VideoMode::ega_sixteen_colour:
        case VideoMode::ega_monochrome:
            return {640, 350};
        case VideoMode::olivetti_640x400:
            return {640, 400};
        case VideoMode::hercules_monochrome:
            return {720, 348};
        case VideoMode::default_text:
            break;
    }
    return {0, 0};
}

std::optional<VideoMode> choose_graphics_mode(AdapterKind adapter, MonitorKind monitor,
                                              GraphicsResolution resolution) {
    bool hires = resolution == GraphicsResolution::hires;
    switch (adapter) {
        case AdapterKind::cga:
            return VideoMode::cga_two_colour;
        case AdapterKind::ega:
        case AdapterKind::vga:
        case AdapterKind::mcga:
        case AdapterKind::olivetti_ega:
            if (!hires) return VideoMode::cga_two_colour;
            return monitor == MonitorKind::monochrome ? VideoMode::ega_monochrome
                                                      : VideoMode::ega_sixteen_colour;
        case AdapterKind::olivetti_cga:
            return hires ? VideoMode::olivetti_640x400 : VideoMode::cga_two_colour;
        case AdapterKind::hercules:
            return VideoMode::hercules_monochrome;
        case AdapterKind::none:
        case AdapterKind::monochrome_text:
            break;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- the screen

GraphicsScreen::GraphicsScreen(GraphicsDisplay& display, AdapterKind adapter, MonitorKind monitor)
    : display_(display), adapter_(adapter), monitor_(monitor) {}

GraphicsScreen::~GraphicsScreen() {
    if (shown_) display_.hide();
}

VideoConfig GraphicsScreen::query_video_config() {
    VideoConfig config;
    config.adapter = display_.available() ? adapter_ : AdapterKind::none;
    config.monitor = monitor_;
    config.mode = mode_;
    config.width = raster_.width;
    config.height = raster_.height;
    config.text_rows = text_rows_;
    config.text_columns = text_columns;
    return config;
}

bool GraphicsScreen::set_video_mode(VideoMode mode) {
    if (mode != VideoMode::default_text) {
        // The adapter offers the modes the mode choice can pick for it.
        AdapterKind adapter = query_video_config().adapter;
        bool offered = false;
        for (GraphicsResolution r : {GraphicsResolution::hires, GraphicsResolution::cga}) {
            offered = offered || choose_graphics_mode(adapter, monitor_, r) == mode;
        }
        if (!offered) return false;
    } else if (shown_) {
        display_.hide();
        shown_ = false;
    }
    mode_ = mode;
    ScreenSize size = mode_size(mode);
    raster_.width = size.width;
    raster_.height = size.height;
    raster_.pixels.assign(static_cast<std::size_t>(size.width) * size.height, 0);
    set_clip_region(0, 0, size.width - 1, size.height - 1);
    pen_x_ = 0;
    pen_y_ = 0;
    text_row_ = 1;
    text_column_ = 1;
    return true;
}

bool GraphicsScreen::set_text_rows(int rows) {
    if (rows != 25) return false;
    text_rows_ = rows;
    return true;
}

void GraphicsScreen::clear_screen() {
    std::fill(raster_.pixels.begin(), raster_.pixels.end(), 0);
}

void GraphicsScreen::set_pixel(int x, int y, bool lit) {
    if (x < clip_x1_ || x > clip_x2_ || y < clip_y1_ || y > clip_y2_) return;
    if (x < 0 || y < 0 || x >= raster_.width || y >= raster_.height) return;
    raster_.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(raster_.width) +
                   static_cast<std::size_t>(x)] = lit ? 1 : 0;
}

void GraphicsScreen::set_clip_region(int x1, int y1, int x2, int y2) {
    clip_x1_ = std::min(x1, x2);
    clip_x2_ = std::max(x1, x2);
    clip_y1_ = std::min(y1, y2);
    clip_y2_ = std::max(y1, y2);
}

// Lines: along the longer axis every pixel from one end to the other, the
// other coordinate rounded (halves up) from the exact rational course of the
// line. Only the stretch of the longer axis that crosses the visible part of
// the screen is walked, so a line running far off the screen costs no more
// than one across it, and its visible pixels are those of the whole line.
void GraphicsScreen::draw_line(long long x0, long long y0, long long x1, long long y1) {
    long long left = std::max(clip_x1_, 0);
    long long right = std::min(clip_x2_, raster_.width - 1);
    long long top = std::max(clip_y1_, 0);
    long long bottom = std::min(clip_y2_, raster_.height - 1);
    if (left > right || top > bottom) return;
    auto visible = [&](long long x, long long y) {
        return x >= left && x <= right && y >= top && y <= bottom;
    };
    long long dx = x1 - x0;
    long long dy = y1 - y0;
    if (dx == 0 && dy == 0) {
        if (visible(x0, y0)) set_pixel(static_cast<int>(x0), static_cast<int>(y0), true);
        return;
    }
    bool along_x = std::llabs(dx) >= std::llabs(dy);
    if (!along_x) {
        std::swap(x0, y0);
        std::swap(x1, y1);
        std::swap(dx, dy);
        std::swap(left, top);
        std::swap(right, bottom);
    }
    if (dx < 0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dx = -dx;
        dy = -dy;
    }
    long long from = std::max(x0, left);
    long long to = std::min(x1, right);
    for (long long u = from; u <= to; ++u) {
        long long v = y0 + floor_div(2 * (u - x0) * dy + dx, 2 * dx);
        if (v < top || v > bottom) continue;
        if (along_x) {
            set_pixel(static_cast<int>(u), static_cast<int>(v), true);
        } else {
            set_pixel(static_cast<int>(v), static_cast<int>(u), true);
        }
    }
}

void GraphicsScreen::move_to(int x, int y) {
    pen_x_ = held(x);
    pen_y_ = held(y);
}

void GraphicsScreen::line_to(int x, int y) {
    int to_x = held(x);
    int to_y = held(y);
    draw_line(pen_x_, pen_y_, to_x, to_y);
    pen_x_ = to_x;
    pen_y_ = to_y;
}

void GraphicsScreen::draw_rectangle_outline(int x1, int y1, int x2, int y2) {
    long long l = held(std::min(x1, x2)), r = held(std::max(x1, x2));
    long long t = held(std::min(y1, y2)), b = held(std::max(y1, y2));
    draw_line(l, t, r, t);
    draw_line(l, b, r, b);
    draw_line(l, t, l, b);
    draw_line(r, t, r, b);
}

// The outline of the ellipse through the centres of the box's edge pixels:
// for every column of the box the rows where the ellipse crosses it, and for
// every row the columns, so that both its flat and its steep parts are
// closed. Halves round towards the centre, which keeps the outline symmetric.
void GraphicsScreen::draw_ellipse_outline(int x1, int y1, int x2, int y2) {
    long long l = held(std::min(x1, x2)), r = held(std::max(x1, x2));
    long long t = held(std::min(y1, y2)), b = held(std::max(y1, y2));
    if (l == r || t == b) {
        draw_line(l, t, r, b);
        return;
    }
    double cx = (static_cast<double>(l) + static_cast<double>(r)) / 2.0;
    double cy = (static_cast<double>(t) + static_cast<double>(b)) / 2.0;
    double a = (static_cast<double>(r) - static_cast<double>(l)) / 2.0;
    double bb = (static_cast<double>(b) - static_cast<double>(t)) / 2.0;
    auto reach = [](double offset, double semi_axis, double other_axis) {
        double u = offset / semi_axis;
        return other_axis * std::sqrt(std::max(0.0, 1.0 - u * u));
    };
    auto plot = [&](double x, double y) {
        if (x < -coordinate_limit || x > coordinate_limit) return;
        if (y < -coordinate_limit || y > coordinate_limit) return;
        set_pixel(static_cast<int>(x), static_cast<int>(y), true);
    };
    long long from_x = std::max(l, 0LL);
    long long to_x = std::min(r, static_cast<long long>(raster_.width) - 1);
    for (long long x = from_x; x <= to_x; ++x) {
        double d = reach(static_cast<double>(x) - cx, a, bb);
        plot(static_cast<double>(x), std::floor(cy - d + 0.5));
        plot(static_cast<double>(x), std::ceil(cy + d - 0.5));
    }
    long long from_y = std::max(t, 0LL);
    long long to_y = std::min(b, static_cast<long long>(raster_.height) - 1);
    for (long long y = from_y; y <= to_y; ++y) {
        double d = reach(static_cast<double>(y) - cy, bb, a);
        plot(std::floor(cx - d + 0.5), static_cast<double>(y));
        plot(std::ceil(cx + d - 0.5), static_cast<double>(y));
    }
}

void GraphicsScreen::set_text_position(int row, int column) {
    text_row_ = std::clamp(row, 1, text_rows_);
    text_column_ = std::clamp(column, 1, text_columns);
}

TextCell text_cell(ScreenSize size, int rows) {
    TextCell cell;
    cell.width = size.width / GraphicsScreen::text_columns;
    cell.height = rows > 0 ? size.height / rows : 0;
    cell.scale_x = std::max(1, cell.width / (font::glyph_width + 3));
    cell.scale_y = std::max(1, cell.height / font::glyph_height);
    cell.offset_x = std::max(0, (cell.width - font::glyph_width * cell.scale_x) / 2);
    cell.offset_y = std::max(0, (cell.height - font::glyph_height * cell.scale_y) / 2);
    return cell;
}

void GraphicsScreen::draw_char(int row, int column, char c) {
    const TextCell cell = text_cell({raster_.width, raster_.height}, text_rows_);
    if (cell.width <= 0 || cell.height <= 0) return;
    const font::Glyph& g = font::glyph(c);
    int x0 = (column - 1) * cell.width;
    int y0 = (row - 1) * cell.height;
    for (int y = 0; y < cell.height; ++y) {
        for (int x = 0; x < cell.width; ++x) {
            int gx = (x - cell.offset_x) / cell.scale_x;
            int gy = (y - cell.offset_y) / cell.scale_y;
            bool lit = x >= cell.offset_x && y >= cell.offset_y && gx < font::glyph_width &&
                       gy < font::glyph_height &&
                       ((g[static_cast<std::size_t>(gy)] >> (font::glyph_width - 1 - gx)) & 1) != 0;
            set_pixel(x0 + x, y0 + y, lit);
        }
    }
}

void GraphicsScreen::output_text(std::string_view text) {
    for (char c : text) {
        if (text_column_ > text_columns) {
            text_column_ = 1;
            ++text_row_;
        }
        if (text_row_ > text_rows_) return;
        draw_char(text_row_, text_column_, c);
        ++text_column_;
    }
}

void GraphicsScreen::show() {
    if (!graphics_mode() || raster_.pixels.empty()) return;
    display_.show(raster_);
    shown_ = true;
}

// ---------------------------------------------------------------- modes and frames

bool enter_graphics_mode(GraphicsScreen& graphics, GraphicsResolution resolution,
                         ScreenSize& size) {
    VideoConfig config = graphics.query_video_config();
    std::optional<VideoMode> mode =
        choose_graphics_mode(config.adapter, config.monitor, resolution);
    if (!mode || !graphics.set_video_mode(*mode)) return false;
    bool status = graphics.set_text_rows(25);
    config = graphics.query_video_config();
    size.width = config.width;
    size.height = config.height;
    return status;
}

ScreenSize graphics_mode_size(GraphicsResolution resolution) {
    // The adapter and monitor a GraphicsScreen emulates by default.
    return mode_size(
        choose_graphics_mode(AdapterKind::vga, MonitorKind::colour, resolution).value());
}

bool probe_graphics(GraphicsDisplay& display) {
    GraphicsScreen graphics(display);
    ScreenSize size;
    bool status = enter_graphics_mode(graphics, GraphicsResolution::hires, size);
    graphics.set_video_mode(VideoMode::default_text);
    return status;
}

PlotFrame plot_frame(ScreenSize size) {
    PlotFrame f;
    f.left = static_cast<int>(size.width * factor_one_tenth);
    f.right = static_cast<int>(size.width * factor_nine_tenths);
    f.top = static_cast<int>(size.height * factor_one_tenth);
    f.bottom = static_cast<int>(size.height * factor_eight_tenths);
    f.xspan = (f.right - f.left) + span_margin;
    f.yspan = (f.bottom - f.top) + span_margin;
    return f;
}

int to_pixel(double value, double vmin, double vmax, double span, int origin) {
    double p = (value - vmin) / (vmax - vmin) * span + origin;
    if (std::isnan(p)) return origin;
    return static_cast<int>(std::clamp(p, -pixel_limit, pixel_limit));
}

double from_pixel(int pixel, double vmin, double vmax, double span, int origin) {
    return vmin + (pixel - origin) * (vmax - vmin) / span;
}

}  // namespace tavrin
