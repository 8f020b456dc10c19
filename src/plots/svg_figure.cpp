#include "plots/svg_figure.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "output/plot_files.h"
#include "plots/axis_ticks.h"
#include "plots/figure_thinning.h"

namespace tavrin {
namespace {

using figure::page_height;
using figure::page_width;
using Point = figure::PagePoint;

// The page, in user units (one unit a point at the default size).
constexpr double title_size = 13;       // the title lines
constexpr double axis_title_size = 12;  // the axis titles
constexpr double tick_size = 11;        // the tick values
// A sans-serif digit or capital is at most about 0.6 em wide: the room
// kept for the tick values beside the y axis and below the last x tick.
constexpr double character_width = 0.6;
constexpr double tick_length = 5;
// The data stand this far inside the axes, so that no point sits on one.
constexpr double inset = 8;
// Up to this many markers are circles of their own, in the data's order at
// their own centres, and a stretch of a line of up to this many vertices has
// each of them where the data put it: a plot of a few thousand cases is
// written as it always was, and a reader of the file finds its values there.
// More markers are drawn as the marker on each vertex of paths through the
// snapped centres, a few bytes each, and a longer stretch keeps the vertices
// that change its picture.
using figure::most_written_whole;
constexpr char font_family[] =
    "Helvetica, Arial, &apos;Liberation Sans&apos;, &apos;DejaVu Sans&apos;, sans-serif";

// A coordinate to two decimals (a hundredth of a point is far below what
// print shows), without trailing zeros and never "-0".
void append_integer(std::string& out, long v) {
    char buffer[24];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, end);
}

// Writes the number at `p` (at most 400 characters), returns its end.
char* put_number(char* p, double v) {
    // A coordinate of the page (well inside ±2^31 hundredths) whose
    // hundredths are not near a half: v·100 rounded to the nearest whole is
    // then what the decimal rounding of v to two places gives, and is
    // written without the general conversion.
    const double hundredths = v * 100.0;
    if (std::fabs(hundredths) < 1e9) {
        const auto toward_zero = static_cast<long>(hundredths);
        const double rest = std::fabs(hundredths - static_cast<double>(toward_zero));
        if (std::fabs(rest - 0.5) > 0.01) {
            long h = std::labs(toward_zero) + (rest > 0.5 ? 1 : 0);
            if (h != 0 && hundredths < 0) *p++ = '-';
            p = std::to_chars(p, p + 24, h / 100).ptr;
            if (const long cents = h % 100; cents != 0) {
                *p++ = '.';
                *p++ = static_cast<char>('0' + cents / 10);
                if (cents % 10 != 0) *p++ = static_cast<char>('0' + cents % 10);
            }
            return p;
        }
    }
    char* const start = p;
    auto [end, error] = std::to_chars(p, p + 400, v, std::chars_format::fixed, 2);
    if (error != std::errc()) {
        *p = '0';
        return p + 1;
    }
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
    if (end - start == 2 && start[0] == '-' && start[1] == '0') {
        *start = '0';
        return start + 1;
    }
    return end;
}

void append_number(std::string& out, double v) {
    char buffer[400];
    out.append(buffer, put_number(buffer, v));
}

void attribute(std::string& out, std::string_view name, double v) {
    char buffer[440];
    char* p = buffer;
    *p++ = ' ';
    p = std::copy(name.begin(), name.end(), p);
    *p++ = '=';
    *p++ = '"';
    p = put_number(p, v);
    *p++ = '"';
    out.append(buffer, p);
}

// Text as XML character data: printable ASCII and the "²" of R² (UTF-8),
// "?" for any other byte (names come from data files in any code page),
// markup escaped.
void append_escaped(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        auto u = static_cast<unsigned char>(c);
        if (text.substr(i, 2) == "\xC2\xB2") {
            out += "&#178;";
            ++i;
            continue;
        }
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
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
}

// The words of a window text, each run of blanks one blank.
std::string words(std::string_view text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == ' ') {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

struct Box {
    double left, top, right, bottom;
};

// Cuts the segment a-b to the box (Liang and Barsky 1984); false when no
// part of it lies inside.
bool cut_to_box(Point& a, Point& b, const Box& box) {
    auto inside = [&](const Point& p) {
        return p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y <= box.bottom;
    };
    if (inside(a) && inside(b)) return true;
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

// An axis: its ticks and the stretch of the page it maps them to.
struct Axis {
    AxisTicks ticks;
    double from = 0.0;  // page coordinate of ticks.low
    double to = 0.0;    // page coordinate of ticks.high
    // Halves keep the differences of values near the largest reals finite.
    double place(double v) const {
        const double u = (v / 2 - ticks.low / 2) / (ticks.high / 2 - ticks.low / 2);
        return from + u * (to - from);
    }
};

std::size_t widest(const std::vector<std::string>& labels) {
    std::size_t w = 0;
    for (const std::string& l : labels) w = std::max(w, l.size());
    return w;
}

// The vertices of a line in data units, each passed to f once: a curve
// through its points, steps along them, the straight pieces from `from` over
// the breaks inside to `to`, or the upright from the y axis's low end to its
// high end.
template <typename F>
void for_each_vertex(const PlotLine& line, double from, double to, const AxisTicks& y_axis, F f) {
    bool any = false;
    Point last;
    auto add = [&](double x, double y) {
        if (any && last.x == x && last.y == y) return;
        any = true;
        last = {x, y};
        f(last);
    };
    switch (line.kind) {
        case PlotLine::Kind::curve:
            for (std::size_t i = 0; i < line.x.size(); ++i) add(line.x[i], line.y[i]);
            break;
        case PlotLine::Kind::steps:
            for (std::size_t i = 0; i < line.x.size(); ++i) {
                if (i > 0) add(line.x[i], line.y[i - 1]);
                add(line.x[i], line.y[i]);
            }
            break;
        case PlotLine::Kind::across: {
            std::size_t k = 0;
            // Pieces whose stretch ends before `from` are not seen.
            while (k < line.breaks.size() && !(line.breaks[k] > from)) ++k;
            add(from, line.pieces[k].at(from));
            for (; k < line.breaks.size() && line.breaks[k] < to; ++k)
                add(line.breaks[k], line.pieces[k].at(line.breaks[k]));
            add(to, line.pieces[k].at(to));
            break;
        }
        case PlotLine::Kind::upright:
            add(line.breaks.front(), y_axis.low);
            add(line.breaks.front(), y_axis.high);
            break;
    }
}

class Figure {
public:
    explicit Figure(const PlotDescription& plot) : plot_(plot) {}

    std::optional<std::string> document() {
        const PlotRange& xr = plot_.x_range;
        const PlotRange& yr = plot_.file_y_range ? *plot_.file_y_range : plot_.y_range;
        if (xr.empty() || yr.empty()) return std::nullopt;
        for (double v : {xr.low, xr.high, yr.low, yr.high})
            if (!std::isfinite(v)) return std::nullopt;
        x_.ticks = axis_ticks(xr.low, xr.high);
        y_.ticks = axis_ticks(yr.low, yr.high);
        title_lines();
        lay_out();

        std::vector<Point> centres(plot_.x.size());
        for (std::size_t i = 0; i < centres.size(); ++i)
            centres[i] = {x_.place(plot_.x[i]), y_.place(plot_.y[i])};
        figure::MarkerSpots spots(centres);
        // About 40 characters a circle or 6 a marker on a path, 2000 for
        // the rest; the lines add what they need.
        const std::size_t drawn = spots.drawn();
        std::string out;
        out.reserve(2000 + (drawn <= most_written_whole ? 40 * drawn : 6 * drawn));
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"";
        attribute(out, "width", page_width);
        attribute(out, "height", page_height);
        out += " viewBox=\"0 0 480 360\" font-family=\"";
        out += font_family;
        out += "\">\n";
        out += plot_file_mark;
        out += "\n<title>";
        append_escaped(out, title());
        out += "</title>\n<desc>";
        append_escaped(out, description());
        out += "</desc>\n";
        out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
        out += titles_;
        x_axis(out);
        y_axis(out);
        points(out, centres, spots);
        lines(out);
        out += "</svg>\n";
        return out;
    }

private:
    // The heading, then the window's texts from the top row down, as words.
    void title_lines() {
        std::vector<PlotText> texts;
        if (!plot_.heading.empty()) texts.push_back({0, 1, plot_.heading, true});
        for (const PlotText& t : plot_.texts)
            if (t.in_file) texts.push_back(t);
        std::stable_sort(texts.begin(), texts.end(),
                         [](const PlotText& a, const PlotText& b) { return a.row < b.row; });
        double baseline = 8 + title_size;
        titles_ = "<g id=\"title\" font-size=\"13\" text-anchor=\"middle\" fill=\"black\">\n";
        for (const PlotText& t : texts) {
            const std::string line = words(t.text);
            if (line.empty()) continue;
            titles_ += "<text";
            attribute(titles_, "x", page_width / 2);
            attribute(titles_, "y", baseline);
            titles_ += '>';
            append_escaped(titles_, line);
            titles_ += "</text>\n";
            lines_of_title_.push_back(line);
            baseline += title_size * 1.3;
        }
        titles_ += "</g>\n";
        top_ = baseline - title_size * 1.3 + 14;
    }

    // The plot area: room on the left for the y axis's title and values,
    // below for the x axis's values and title, on the right for half the
    // last x value.
    void lay_out() {
        const double y_label_width = widest(y_.ticks.labels) * character_width * tick_size;
        const double last_x_half = x_.ticks.labels.back().size() * character_width * tick_size / 2;
        left_ = 10 + axis_title_size + 8 + y_label_width + 4 + tick_length;
        right_ = page_width - std::max(16.0, last_x_half + 6);
        bottom_ = page_height - (10 + axis_title_size + 8 + tick_size + 4 + tick_length);
        x_.from = left_ + inset;
        x_.to = right_ - inset;
        y_.from = bottom_ - inset;
        y_.to = top_ + inset;
    }

    std::string title() const {
        if (!plot_.heading.empty()) return plot_.heading;
        return plot_.name + ": " + plot_.y_title + " against " + plot_.x_title;
    }

    std::string description() const {
        std::string d = std::to_string(plot_.x.size()) + " points of " + plot_.y_title +
                        " against " + plot_.x_title;
        for (const PlotLine& line : plot_.lines) {
            // A level beyond the y axis is not in the picture.
            const LinePiece first = line.pieces.empty() ? LinePiece{} : line.pieces.front();
            if (line.kind == PlotLine::Kind::across && first.level &&
                (first.intercept < y_.ticks.low || first.intercept > y_.ticks.high))
                continue;
            d += ", ";
            if (line.kind == PlotLine::Kind::steps) {
                d += "the fitted step function";
            } else if (line.kind == PlotLine::Kind::curve) {
                d += "the fitted curve";
            } else if (line.kind == PlotLine::Kind::upright) {
                d += "the " + line.role + " marked at " + plot_.x_title + " = " +
                     short_value(line.breaks.front()) + " (dashed)";
            } else if (!line.breaks.empty()) {
                d += "two fitted lines meeting at " + plot_.x_title + " = " +
                     short_value(line.breaks.front());
            } else if (line.role == "equality") {
                d += "the line of equality";
            } else if (line.role == "zero") {
                d += "the line of zero";
            } else if (line.role == "structural") {
                d += "the structural relation " + plot_.y_title + " = " +
                     short_value(line.pieces.front().intercept) + " + " +
                     short_value(line.pieces.front().slope) + " " + plot_.x_title;
            } else {
                d += "the " + line.role + " (" + short_value(line.pieces.front().intercept) +
                     ", dashed)";
            }
        }
        d += ". " + plot_.x_title + " from " + x_.ticks.labels.front() + " to " +
             x_.ticks.labels.back() + "; " + plot_.y_title + " from " + y_.ticks.labels.front() +
             " to " + y_.ticks.labels.back() + ".";
        for (const std::string& l : lines_of_title_) d += " " + l + ".";
        return d;
    }

    void x_axis(std::string& out) const {
        out += "<g id=\"x-axis\" stroke=\"black\" stroke-width=\"1\">\n<line class=\"axis\"";
        attribute(out, "x1", left_);
        attribute(out, "y1", bottom_);
        attribute(out, "x2", right_);
        attribute(out, "y2", bottom_);
        out += "/>\n";
        for (double value : x_.ticks.values) {
            const double x = x_.place(value);
            out += "<line class=\"tick\"";
            attribute(out, "x1", x);
            attribute(out, "y1", bottom_);
            attribute(out, "x2", x);
            attribute(out, "y2", bottom_ + tick_length);
            out += "/>\n";
        }
        out +=
            "<g class=\"tick-labels\" font-size=\"11\" text-anchor=\"middle\" stroke=\"none\" "
            "fill=\"black\">\n";
        for (std::size_t i = 0; i < x_.ticks.values.size(); ++i) {
            out += "<text";
            attribute(out, "x", x_.place(x_.ticks.values[i]));
            attribute(out, "y", bottom_ + tick_length + 3 + tick_size);
            out += '>';
            append_escaped(out, x_.ticks.labels[i]);
            out += "</text>\n";
        }
        out += "</g>\n";
        out +=
            "<text class=\"axis-title\" font-size=\"12\" text-anchor=\"middle\" stroke=\"none\" "
            "fill=\"black\"";
        attribute(out, "x", (left_ + right_) / 2);
        attribute(out, "y", page_height - 10);
        out += '>';
        append_escaped(out, plot_.x_title);
        out += "</text>\n</g>\n";
    }

    void y_axis(std::string& out) const {
        out += "<g id=\"y-axis\" stroke=\"black\" stroke-width=\"1\">\n<line class=\"axis\"";
        attribute(out, "x1", left_);
        attribute(out, "y1", top_);
        attribute(out, "x2", left_);
        attribute(out, "y2", bottom_);
        out += "/>\n";
        for (double value : y_.ticks.values) {
            const double y = y_.place(value);
            out += "<line class=\"tick\"";
            attribute(out, "x1", left_ - tick_length);
            attribute(out, "y1", y);
            attribute(out, "x2", left_);
            attribute(out, "y2", y);
            out += "/>\n";
        }
        out +=
            "<g class=\"tick-labels\" font-size=\"11\" text-anchor=\"end\" stroke=\"none\" "
            "fill=\"black\">\n";
        for (std::size_t i = 0; i < y_.ticks.values.size(); ++i) {
            out += "<text";
            attribute(out, "x", left_ - tick_length - 3);
            // The digits' middle on the tick: capitals are about 0.7 em high.
            attribute(out, "y", y_.place(y_.ticks.values[i]) + 0.35 * tick_size);
            out += '>';
            append_escaped(out, y_.ticks.labels[i]);
            out += "</text>\n";
        }
        out += "</g>\n";
        const double x = 10 + axis_title_size;
        const double y = (top_ + bottom_) / 2;
        out +=
            "<text class=\"axis-title\" font-size=\"12\" text-anchor=\"middle\" stroke=\"none\" "
            "fill=\"black\"";
        attribute(out, "x", x);
        attribute(out, "y", y);
        out += " transform=\"rotate(-90 ";
        append_number(out, x);
        out += ' ';
        append_number(out, y);
        out += ")\">";
        append_escaped(out, plot_.y_title);
        out += "</text>\n</g>\n";
    }

    // The filled blocks as one path, then the markers drawn.
    void points(std::string& out, const std::vector<Point>& centres,
                figure::MarkerSpots& spots) const {
        const bool compact = spots.drawn() > most_written_whole;
        if (compact) marker_definition(out);
        out += "<g id=\"points\" fill=\"none\" stroke=\"black\" stroke-width=\"0.8\">\n";
        if (!spots.filled().empty()) {
            constexpr int side = figure::MarkerSpots::block_points;
            out += "<path class=\"filled\" fill=\"black\" stroke=\"none\" d=\"";
            for (const figure::MarkerSpots::Run& run : spots.filled()) {
                out += 'M';
                append_number(out, run.first_block * side);
                out += ' ';
                append_number(out, run.row * side);
                out += 'h';
                append_number(out, (run.last_block - run.first_block + 1) * side);
                out += 'v';
                append_number(out, side);
                out += 'h';
                append_number(out, -(run.last_block - run.first_block + 1) * side);
                out += 'z';
            }
            out += "\"/>\n";
        }
        if (!compact) {
            for (std::size_t i = 0; i < centres.size(); ++i) {
                const Point& c = centres[i];
                if (!spots.take(i, c)) continue;
                // One element in one append: a plot has thousands.
                char element[900];
                char* p = std::copy_n("<circle cx=\"", 12, element);
                p = put_number(p, c.x);
                p = std::copy_n("\" cy=\"", 6, p);
                p = put_number(p, c.y);
                p = std::copy_n("\" r=\"", 5, p);
                p = put_number(p, figure::marker_radius);
                p = std::copy_n("\"/>\n", 4, p);
                out.append(element, p);
            }
        } else {
            marker_paths(out, spots);
        }
        out += "</g>\n";
    }

    // The marker of the compact form, in sixteenths of a point: the circle
    // drawn as the circles are. Its box reaches twice as far as its ink:
    // a browser clips a marker to its box in whole pixels, which would cut
    // the antialiased edge of the ring.
    static void marker_definition(std::string& out) {
        constexpr int unit = figure::snaps_per_point;
        const double box = 2 * (figure::marker_radius + figure::marker_stroke / 2) * unit;
        out += "<defs><marker id=\"point\" markerUnits=\"userSpaceOnUse\" viewBox=\"";
        append_number(out, -box);
        out += ' ';
        append_number(out, -box);
        out += ' ';
        append_number(out, 2 * box);
        out += ' ';
        append_number(out, 2 * box);
        out += '"';
        attribute(out, "markerWidth", 2 * box);
        attribute(out, "markerHeight", 2 * box);
        out += " refX=\"0\" refY=\"0\"><circle";
        attribute(out, "r", figure::marker_radius * unit);
        out += " fill=\"none\" stroke=\"black\"";
        attribute(out, "stroke-width", figure::marker_stroke * unit);
        out += "/></marker></defs>\n";
    }

    // The markers as the marker of each vertex of paths in sixteenths of a
    // point, each vertex a move relative to the last. A path of one vertex
    // would draw its marker twice (as its start and its end): the paths
    // hold 4096 vertices each, the last one up to half as many again.
    static void marker_paths(std::string& out, const figure::MarkerSpots& spots) {
        static_assert(figure::snaps_per_point == 16, "the paths' scale is written as 0.0625");
        constexpr std::size_t per_path = 4096;
        const std::vector<figure::MarkerSpots::Snapped> markers = spots.drawn_in_rows();
        for (std::size_t i = 0; i < markers.size(); ++i) {
            const figure::MarkerSpots::Snapped& m = markers[i];
            if (i == 0 || (i % per_path == 0 && markers.size() - i >= per_path / 2)) {
                if (i > 0) out += "\"/>\n";
                out +=
                    "<path class=\"markers\" transform=\"scale(0.0625)\" stroke=\"none\" "
                    "marker-start=\"url(#point)\" marker-mid=\"url(#point)\" "
                    "marker-end=\"url(#point)\" d=\"M";
                append_integer(out, m.x);
                out += ' ';
                append_integer(out, m.y);
                out += 'l';
                continue;
            }
            const int dx = m.x - markers[i - 1].x, dy = m.y - markers[i - 1].y;
            if (out.back() != 'l' && dx >= 0) out += ' ';
            append_integer(out, dx);
            if (dy >= 0) out += ' ';
            append_integer(out, dy);
        }
        out += "\"/>\n";
    }

    // Each line in page units, cut to the plot area (the axes' stretch
    // with its inset): a stretch that leaves the area and comes back is
    // two polylines. A stretch of more than most_written_whole vertices
    // keeps those that change its picture.
    void lines(std::string& out) const {
        out += "<g id=\"lines\" fill=\"none\" stroke=\"black\" stroke-linejoin=\"round\">\n";
        const Box box{left_, top_, right_, bottom_};
        // The stretch while it is short, then the vertices it keeps.
        std::vector<Point> piece;
        std::vector<Point> whole;
        figure::LineThinning thinning;
        std::string labels;
        for (const PlotLine& line : plot_.lines) {
            bool stretch = false, thinned = false, drawn = false;
            Point stretch_end, drawn_end;
            auto end_stretch = [&] {
                if (thinned) thinning.finish(piece);
                if (piece.size() >= 2) {
                    polyline(out, line, piece);
                    drawn = true;
                    drawn_end = piece.back();
                }
                piece.clear();
                stretch = thinned = false;
            };
            auto extend = [&](const Point& p) {
                stretch = true;
                stretch_end = p;
                if (thinned) {
                    thinning.add(p, piece);
                } else if (piece.size() < most_written_whole) {
                    piece.push_back(p);
                } else {
                    thinned = true;
                    whole.swap(piece);
                    piece.clear();
                    for (const Point& q : whole) thinning.add(q, piece);
                    thinning.add(p, piece);
                }
            };
            bool first = true;
            Point last;
            // A fitted line over the data's x range, a reference line over
            // the axis.
            const double from = line.fitted ? plot_.x_range.low : x_.ticks.low;
            const double to = line.fitted ? plot_.x_range.high : x_.ticks.high;
            for_each_vertex(line, from, to, y_.ticks, [&](const Point& vertex) {
                Point a = last, b{x_.place(vertex.x), y_.place(vertex.y)};
                last = b;
                if (first) {
                    first = false;
                    return;
                }
                const bool finite = std::isfinite(a.x) && std::isfinite(a.y) &&
                                    std::isfinite(b.x) && std::isfinite(b.y);
                if (!finite || !cut_to_box(a, b, box)) {
                    end_stretch();
                    return;
                }
                // A stretch that starts where the last one ended continues it.
                if (!stretch || stretch_end.x != a.x || stretch_end.y != a.y) {
                    end_stretch();
                    extend(a);
                }
                extend(b);
            });
            end_stretch();
            if (drawn && !line.label.empty()) label(labels, line, drawn_end);
        }
        out += "</g>\n";
        if (!labels.empty()) {
            // A white edge keeps a label legible over the points.
            out +=
                "<g id=\"labels\" font-size=\"10\" fill=\"black\" stroke=\"white\" "
                "stroke-width=\"3\" stroke-linejoin=\"round\" paint-order=\"stroke\">\n";
            out += labels;
            out += "</g>\n";
        }
    }

    // A line's label at its drawn end: above the right end of a line
    // across, ending there; beside the top of an upright, on the side with
    // more room.
    void label(std::string& out, const PlotLine& line, const Point& end) const {
        double x = end.x - 2, y = end.y - 3;
        std::string_view anchor = "end";
        if (line.kind == PlotLine::Kind::upright) {
            y = end.y + 10;
            if (end.x < (left_ + right_) / 2) {
                x = end.x + 3;
                anchor = "start";
            } else {
                x = end.x - 3;
            }
        }
        out += "<text class=\"";
        append_escaped(out, line.role);
        out += '"';
        attribute(out, "x", x);
        attribute(out, "y", y);
        out += " text-anchor=\"";
        out += anchor;
        out += "\">";
        append_escaped(out, line.label);
        out += "</text>\n";
    }

    static void polyline(std::string& out, const PlotLine& line, const std::vector<Point>& piece) {
        out += "<polyline class=\"";
        append_escaped(out, line.role);
        out += '"';
        if (line.role == "fit" || line.role == "structural") {
            out += " stroke-width=\"1.2\"";
        } else if (line.in_window) {
            out += " stroke-width=\"0.8\"";
        } else if (line.kind == PlotLine::Kind::upright) {
            out += " stroke-width=\"0.8\" stroke-dasharray=\"2 2\"";
        } else {
            out += " stroke-width=\"1\" stroke-dasharray=\"5 3\"";
        }
        out += " points=\"";
        for (std::size_t i = 0; i < piece.size(); ++i) {
            if (i > 0) out += ' ';
            append_number(out, piece[i].x);
            out += ',';
            append_number(out, piece[i].y);
        }
        out += "\"/>\n";
    }

    const PlotDescription& plot_;
    Axis x_, y_;
    std::string titles_;
    std::vector<std::string> lines_of_title_;
    double left_ = 0, right_ = 0, top_ = 0, bottom_ = 0;
};

}  // namespace

std::optional<std::string> svg_figure(const PlotDescription& plot) {
    return Figure(plot).document();
}

}  // namespace tavrin
