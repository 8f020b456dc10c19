#include "plots/svg_surface.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tavrin {
namespace {

// The raster's limit on pixel coordinates, kept here so that both surfaces
// see the same picture of a line that runs far off the screen.
constexpr long long coordinate_limit = 1LL << 29;

// The text grid's rows; its columns are the graphics screen's.
constexpr int text_rows = 25;

int held(int v) {
    return static_cast<int>(std::clamp<long long>(v, -coordinate_limit, coordinate_limit));
}

// A coordinate or length to two decimals, without trailing zeros.
void append_number(std::string& out, double v) {
    char buffer[48];
    auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 2);
    if (error != std::errc()) {
        out += '0';
        return;
    }
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    while (text.back() == '0') text.remove_suffix(1);
    if (text.back() == '.') text.remove_suffix(1);
    if (text == "-0") text = "0";
    out += text;
}

void append_attribute(std::string& out, std::string_view name, double v) {
    out += ' ';
    out += name;
    out += "=\"";
    append_number(out, v);
    out += '"';
}

// The centre of a pixel: lines and outlines run through the centres of the
// pixels the raster lights.
double centre(int pixel) {
    return pixel + 0.5;
}

// The text of a character cell as the bitmap font shows it: printable ASCII,
// "?" for anything else, escaped for XML.
void append_character(std::string& out, char c) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x7E) c = '?';
    switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
    }
}

struct Box {
    double left, top, right, bottom;
};

// Cuts the segment a-b to the box (Liang and Barsky 1984); false when no
// part of it lies inside.
template <typename Point>
bool cut_to_box(Point& a, Point& b, const Box& box) {
    double t0 = 0.0, t1 = 1.0;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {a.x - box.left, box.right - a.x, a.y - box.top, box.bottom - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) return false;
    }
    const Point start = a;
    if (t0 > 0.0) a = {start.x + t0 * dx, start.y + t0 * dy};
    if (t1 < 1.0) b = {start.x + t1 * dx, start.y + t1 * dy};
    return true;
}

}  // namespace

SvgSurface::SvgSurface(ScreenSize size) : size_(size) {
    set_clip_region(0, 0, size.width - 1, size.height - 1);
}

void SvgSurface::open_element(std::string_view name) {
    const bool whole = clip_x1_ <= 0 && clip_y1_ <= 0 && clip_x2_ >= size_.width - 1 &&
                       clip_y2_ >= size_.height - 1;
    body_ += '<';
    body_ += name;
    if (whole) return;
    if (!clip_defined_) {
        ++clip_paths_;
        defs_ += "<clipPath id=\"clip" + std::to_string(clip_paths_) + "\"><rect";
        append_attribute(defs_, "x", clip_x1_);
        append_attribute(defs_, "y", clip_y1_);
        append_attribute(defs_, "width", clip_x2_ - clip_x1_ + 1.0);
        append_attribute(defs_, "height", clip_y2_ - clip_y1_ + 1.0);
        defs_ += "/></clipPath>\n";
        clip_defined_ = true;
    }
    body_ += " clip-path=\"url(#clip" + std::to_string(clip_paths_) + ")\"";
}

bool SvgSurface::start_shape(int x1, int y1, int x2, int y2, Point& top_left, Point& bottom_right) {
    end_polyline();
    top_left = {centre(held(std::min(x1, x2))), centre(held(std::min(y1, y2)))};
    bottom_right = {centre(held(std::max(x1, x2))), centre(held(std::max(y1, y2)))};
    if (top_left.x == bottom_right.x || top_left.y == bottom_right.y) {
        add_polyline({top_left, bottom_right});
        return false;
    }
    return true;
}

void SvgSurface::draw_rectangle_outline(int x1, int y1, int x2, int y2) {
    Point a, b;
    if (!start_shape(x1, y1, x2, y2, a, b)) return;
    open_element("rect");
    append_attribute(body_, "x", a.x);
    append_attribute(body_, "y", a.y);
    append_attribute(body_, "width", b.x - a.x);
    append_attribute(body_, "height", b.y - a.y);
    body_ += "/>\n";
}

void SvgSurface::draw_ellipse_outline(int x1, int y1, int x2, int y2) {
    Point a, b;
    if (!start_shape(x1, y1, x2, y2, a, b)) return;
    open_element("ellipse");
    append_attribute(body_, "cx", (a.x + b.x) / 2);
    append_attribute(body_, "cy", (a.y + b.y) / 2);
    append_attribute(body_, "rx", (b.x - a.x) / 2);
    append_attribute(body_, "ry", (b.y - a.y) / 2);
    body_ += "/>\n";
}

void SvgSurface::move_to(int x, int y) {
    end_polyline();
    pen_x_ = held(x);
    pen_y_ = held(y);
}

void SvgSurface::line_to(int x, int y) {
    if (polyline_.empty()) polyline_.push_back({centre(pen_x_), centre(pen_y_)});
    pen_x_ = held(x);
    pen_y_ = held(y);
    polyline_.push_back({centre(pen_x_), centre(pen_y_)});
}

void SvgSurface::end_polyline() {
    if (polyline_.size() >= 2) add_polyline(polyline_);
    polyline_.clear();
}

// A line may run millions of pixels off the picture (the two-phase lines
// start at the screen's edges, wherever the fitted line is there), which
// renderers do not all draw faithfully. So each stretch is first cut to a
// box a little larger than the clip region, which leaves every visible
// pixel as it was; the clip path then cuts it exactly.
void SvgSurface::add_polyline(const std::vector<Point>& points) {
    constexpr double margin = 2.0;
    const Box box{std::max(clip_x1_, 0) - margin, std::max(clip_y1_, 0) - margin,
                  std::min(clip_x2_ + 1, size_.width) + margin,
                  std::min(clip_y2_ + 1, size_.height) + margin};
    std::vector<Point> piece;
    auto emit = [&] {
        if (piece.size() >= 2) {
            open_element("polyline");
            body_ += " stroke-linejoin=\"round\" points=\"";
            for (std::size_t i = 0; i < piece.size(); ++i) {
                if (i > 0) body_ += ' ';
                append_number(body_, piece[i].x);
                body_ += ',';
                append_number(body_, piece[i].y);
            }
            body_ += "\"/>\n";
        }
        piece.clear();
    };
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        Point a = points[i], b = points[i + 1];
        if (!cut_to_box(a, b, box)) {
            emit();
            continue;
        }
        // A stretch that starts where the last one ended continues it.
        bool joined = !piece.empty() && piece.back().x == a.x && piece.back().y == a.y;
        if (!joined) {
            emit();
            piece.push_back(a);
        }
        piece.push_back(b);
    }
    emit();
}

void SvgSurface::set_clip_region(int x1, int y1, int x2, int y2) {
    end_polyline();
    clip_x1_ = std::min(x1, x2);
    clip_x2_ = std::max(x1, x2);
    clip_y1_ = std::min(y1, y2);
    clip_y2_ = std::max(y1, y2);
    clip_defined_ = false;
}

void SvgSurface::set_text_position(int row, int column) {
    text_row_ = std::clamp(row, 1, text_rows);
    text_column_ = std::clamp(column, 1, GraphicsScreen::text_columns);
}

void SvgSurface::output_text(std::string_view text) {
    end_polyline();
    std::string run;
    int run_column = text_column_;
    for (char c : text) {
        if (text_column_ > GraphicsScreen::text_columns) {
            add_text(text_row_, run_column, run);
            run.clear();
            text_column_ = 1;
            run_column = 1;
            ++text_row_;
        }
        if (text_row_ > text_rows) return;
        run += c;
        ++text_column_;
    }
    add_text(text_row_, run_column, run);
}

// The text stands in its cells as the bitmap font's glyphs do: a 10-pixel
// monospace font (6 pixels a character, capitals about 7 high) spaced out
// to the cell width, its baseline under the glyphs' seventh dot row.
void SvgSurface::add_text(int row, int column, std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    column += static_cast<int>(first);

    const TextCell cell = text_cell(size_, text_rows);
    const double font_size = 10.0 * cell.scale_y;
    open_element("text");
    append_attribute(body_, "x", (column - 1) * cell.width + cell.offset_x);
    append_attribute(body_, "y", (row - 1) * cell.height + cell.offset_y + 7 * cell.scale_y);
    append_attribute(body_, "font-size", font_size);
    append_attribute(body_, "letter-spacing", cell.width - 0.6 * font_size);
    body_ += " fill=\"black\" stroke=\"none\" xml:space=\"preserve\">";
    for (char c : text) append_character(body_, c);
    body_ += "</text>\n";
}

std::string SvgSurface::document() {
    end_polyline();
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"";
    append_attribute(out, "width", size_.width);
    append_attribute(out, "height", size_.height);
    out += " viewBox=\"0 0 " + std::to_string(size_.width) + ' ' + std::to_string(size_.height) +
           "\">\n";
    if (!defs_.empty()) out += "<defs>\n" + defs_ + "</defs>\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    out +=
        "<g fill=\"none\" stroke=\"black\" stroke-width=\"1\" stroke-linecap=\"square\" "
        "font-family=\"monospace\">\n";
    out += body_;
    out += "</g>\n</svg>\n";
    return out;
}

}  // namespace tavrin
