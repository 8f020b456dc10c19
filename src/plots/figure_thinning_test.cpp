// Figures of many points: the file stays small, every point the eye could
// see keeps a marker within a quarter point of it (or lies with its whole
// ring under the filled area), each spot is drawn once, a long line passes
// near every vertex it dropped, a plot whose points all stand apart is
// written as it always was, and the file is XML that an independent parser
// reads. The figures are read back from their text, the page places of the
// data from the axes' end ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "plots/svg_figure.h"
#include "sysfile_harness.h"

namespace tavrin {
namespace {

constexpr std::size_t most_bytes = 2000000;
constexpr int million = 1000000;

struct Page {
    double x = 0.0;
    double y = 0.0;
};

double number_at(std::string_view text, std::size_t& at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == ',')) ++at;
    double v = 0.0;
    auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), v);
    EXPECT_EQ(error, std::errc()) << "no number at " << text.substr(at, 20);
    at = static_cast<std::size_t>(end - text.data());
    return v;
}

std::string_view attribute(std::string_view element, std::string_view name) {
    const std::string key = " " + std::string(name) + "=\"";
    const std::size_t at = element.find(key);
    if (at == std::string_view::npos) return {};
    const std::size_t from = at + key.size();
    return element.substr(from, element.find('"', from) - from);
}

double number(std::string_view element, std::string_view name) {
    std::size_t at = 0;
    return number_at(attribute(element, name), at);
}

// The text of a group, from its start tag to the end of the document part
// it opens (groups nest only as the axes' tick labels, which end first).
std::string_view group(std::string_view doc, std::string_view id) {
    const std::size_t from = doc.find("<g id=\"" + std::string(id) + "\"");
    if (from == std::string_view::npos) return {};
    std::size_t to = doc.find("</g>\n<g id=", from);
    if (to == std::string_view::npos) to = doc.find("</svg>", from);
    return doc.substr(from, to - from);
}

// Each start tag <tag ...> in the text.
std::vector<std::string_view> elements(std::string_view text, std::string_view tag) {
    std::vector<std::string_view> found;
    const std::string open = "<" + std::string(tag) + " ";
    for (std::size_t at = text.find(open); at != std::string_view::npos;
         at = text.find(open, at + 1))
        found.push_back(text.substr(at, text.find('>', at) - at));
    return found;
}

// What a figure shows, in page units.
struct Shown {
    std::vector<Page> circles;
    std::vector<Page> path_markers;  // markers on the vertices of marker paths
    std::vector<Page> filled;        // top left and bottom right of each filled rectangle
    std::vector<std::vector<Page>> lines;
    // The page place of a value along each axis, from its end ticks.
    double x_origin = 0, x_scale = 0, y_origin = 0, y_scale = 0;
    Page page(double x, double y) const { return {x_origin + x_scale * x, y_origin + y_scale * y}; }
};

// An axis's map from values to the page through its first and last tick.
void axis_map(std::string_view doc, std::string_view id, std::string_view along, double& origin,
              double& scale) {
    const std::string_view axis = group(doc, id);
    const std::vector<std::string_view> ticks = elements(axis, "line class=\"tick\"");
    std::vector<double> values;
    const std::size_t labels = axis.find("class=\"tick-labels\"");
    for (std::size_t at = axis.find("<text", labels); at < axis.find("</g>", labels);
         at = axis.find("<text", at + 1)) {
        std::size_t from = axis.find('>', at) + 1;
        std::string label(axis.substr(from, axis.find('<', from) - from));
        std::replace(label.begin(), label.end(), 'E', 'e');
        values.push_back(std::stod(label));
    }
    ASSERT_GE(ticks.size(), 2u);
    ASSERT_EQ(ticks.size(), values.size());
    const std::string attr = std::string(along) + "1";
    const double first = number(ticks.front(), attr), last = number(ticks.back(), attr);
    scale = (last - first) / (values.back() - values.front());
    origin = first - scale * values.front();
}

Shown read_figure(std::string_view doc) {
    Shown shown;
    axis_map(doc, "x-axis", "x", shown.x_origin, shown.x_scale);
    axis_map(doc, "y-axis", "y", shown.y_origin, shown.y_scale);
    const std::string_view points = group(doc, "points");
    for (std::string_view c : elements(points, "circle")) {
        EXPECT_EQ(attribute(c, "r"), "2.5");
        shown.circles.push_back({number(c, "cx"), number(c, "cy")});
    }
    for (std::string_view p : elements(points, "path")) {
        const std::string_view d = attribute(p, "d");
        std::size_t at = 0;
        if (attribute(p, "class") == "filled") {
            // Rectangles: M left top h width v height h -width z.
            while (at < d.size()) {
                EXPECT_EQ(d[at], 'M');
                ++at;
                const double left = number_at(d, at), top = number_at(d, at);
                EXPECT_EQ(d[at++], 'h');
                const double width = number_at(d, at);
                EXPECT_EQ(d[at++], 'v');
                const double height = number_at(d, at);
                EXPECT_EQ(d[at++], 'h');
                EXPECT_EQ(number_at(d, at), -width);
                EXPECT_EQ(d[at++], 'z');
                shown.filled.push_back({left, top});
                shown.filled.push_back({left + width, top + height});
            }
        } else {
            // Markers in sixteenths of a point: M x y, then l and moves;
            // the marker the circle of radius 2.5 points, 0.8 wide.
            EXPECT_EQ(attribute(p, "class"), "markers");
            const std::vector<std::string_view> marker = elements(doc, "marker");
            EXPECT_EQ(marker.size(), 1u);
            EXPECT_EQ(attribute(marker.front(), "markerUnits"), "userSpaceOnUse");
            const std::vector<std::string_view> shape =
                elements(doc.substr(doc.find("<marker ")), "circle");
            EXPECT_EQ(attribute(shape.front(), "r"), "40");
            EXPECT_EQ(attribute(shape.front(), "stroke-width"), "12.8");
            EXPECT_EQ(attribute(p, "transform"), "scale(0.0625)");
            EXPECT_EQ(attribute(p, "marker-mid"), "url(#point)");
            EXPECT_EQ(d[at++], 'M');
            Page m{number_at(d, at), number_at(d, at)};
            shown.path_markers.push_back({m.x / 16, m.y / 16});
            EXPECT_EQ(d[at++], 'l');
            while (at < d.size()) {
                m.x += number_at(d, at);
                m.y += number_at(d, at);
                shown.path_markers.push_back({m.x / 16, m.y / 16});
            }
        }
    }
    for (std::string_view l : elements(group(doc, "lines"), "polyline")) {
        const std::string_view v = attribute(l, "points");
        std::vector<Page> line;
        for (std::size_t at = 0; at < v.size();)
            line.push_back({number_at(v, at), number_at(v, at)});
        shown.lines.push_back(line);
    }
    return shown;
}

// Empty when Python's XML parser reads the figure; else what it said.
std::string parser_complaint(const std::string& doc) {
    testing::ScratchDir dir;
    testing::write_file(dir.path("figure.svg"), doc);
    const std::string command =
        "python3 -c 'import sys, xml.etree.ElementTree as E; "
        "r = E.parse(sys.argv[1]).getroot(); "
        "assert r.tag == \"{http://www.w3.org/2000/svg}svg\", r.tag' '" +
        dir.path("figure.svg") + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "python3 could not be started";
    std::string said;
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) said.append(buffer, n);
    return pclose(pipe) == 0 ? "" : said;
}

// Every data point has a marker within a quarter point of it, or its whole
// ring (2.9 points around it) lies under the filled area; no two markers
// share a spot of an eighth of a point. Checked on grids of the page.
void expect_every_point_shown(const PlotDescription& plot, const Shown& shown,
                              const std::vector<Page>& markers) {
    constexpr int per_point = 8;
    const int across = 480 * per_point, down = 360 * per_point;
    std::vector<char> marked(static_cast<std::size_t>(across) * down, 0);
    int shared = 0;
    for (const Page& m : markers) {
        const int x = static_cast<int>(std::floor(m.x * per_point));
        const int y = static_cast<int>(std::floor(m.y * per_point));
        ASSERT_TRUE(x >= 0 && x < across && y >= 0 && y < down) << m.x << ", " << m.y;
        char& spot = marked[static_cast<std::size_t>(y) * across + x];
        shared += spot;
        spot = 1;
    }
    EXPECT_EQ(shared, 0) << "markers sharing a spot";
    // Filled eighths of a point, and how many lie above and left of each
    // corner.
    std::vector<int> filled_before(static_cast<std::size_t>(across + 1) * (down + 1), 0);
    auto before = [&](int x, int y) -> int& {
        return filled_before[static_cast<std::size_t>(y) * (across + 1) + x];
    };
    for (std::size_t i = 0; i + 1 < shown.filled.size(); i += 2) {
        const Page a = shown.filled[i], b = shown.filled[i + 1];
        for (int y = static_cast<int>(a.y * per_point); y < b.y * per_point; ++y)
            for (int x = static_cast<int>(a.x * per_point); x < b.x * per_point; ++x)
                before(x + 1, y + 1) = 1;
    }
    for (int y = 1; y <= down; ++y)
        for (int x = 1; x <= across; ++x)
            before(x, y) += before(x - 1, y) + before(x, y - 1) - before(x - 1, y - 1);
    std::size_t lost = 0;
    Page first_lost;
    for (std::size_t i = 0; i < plot.x.size(); ++i) {
        const Page p = shown.page(plot.x[i], plot.y[i]);
        const int x = static_cast<int>(std::floor(p.x * per_point));
        const int y = static_cast<int>(std::floor(p.y * per_point));
        bool near = false;
        for (int dy = -2; dy <= 2 && !near; ++dy)
            for (int dx = -2; dx <= 2 && !near; ++dx)
                near = x + dx >= 0 && x + dx < across && y + dy >= 0 && y + dy < down &&
                       marked[static_cast<std::size_t>(y + dy) * across + x + dx];
        if (near) continue;
        const int x0 = static_cast<int>(std::floor((p.x - 2.9) * per_point));
        const int x1 = static_cast<int>(std::floor((p.x + 2.9) * per_point)) + 1;
        const int y0 = static_cast<int>(std::floor((p.y - 2.9) * per_point));
        const int y1 = static_cast<int>(std::floor((p.y + 2.9) * per_point)) + 1;
        const bool under = x0 >= 0 && y0 >= 0 && x1 <= across && y1 <= down &&
                           before(x1, y1) - before(x0, y1) - before(x1, y0) + before(x0, y0) ==
                               (x1 - x0) * (y1 - y0);
        if (!under && lost++ == 0) first_lost = p;
    }
    EXPECT_EQ(lost, 0u) << "points without a marker, the first at " << first_lost.x << ", "
                        << first_lost.y;
}

// Every vertex of the line, on the page, lies within a tenth of a point of
// the polyline drawn (the vertices of both go left to right).
void expect_line_near(const PlotLine& line, const Shown& shown, const std::vector<Page>& drawn) {
    constexpr double near = 0.1;
    std::size_t from = 0, far = 0;
    auto check = [&](const Page& v) {
        while (from + 2 < drawn.size() && drawn[from + 1].x < v.x - near) ++from;
        double best = HUGE_VAL;
        for (std::size_t k = from; k + 1 < drawn.size() && drawn[k].x <= v.x + near; ++k) {
            const Page a = drawn[k], b = drawn[k + 1];
            const double dx = b.x - a.x, dy = b.y - a.y, length = dx * dx + dy * dy;
            double t = length > 0 ? ((v.x - a.x) * dx + (v.y - a.y) * dy) / length : 0;
            t = std::clamp(t, 0.0, 1.0);
            best = std::min(best, std::hypot(a.x + t * dx - v.x, a.y + t * dy - v.y));
        }
        if (best > near) ++far;
    };
    for (std::size_t i = 0; i < line.x.size(); ++i) {
        if (line.kind == PlotLine::Kind::steps && i > 0)
            check(shown.page(line.x[i], line.y[i - 1]));
        check(shown.page(line.x[i], line.y[i]));
    }
    EXPECT_EQ(far, 0u) << "vertices farther than " << near << " from the line drawn";
}

PlotDescription described(std::vector<double> x, std::vector<double> y, PlotRange x_range,
                          PlotRange y_range) {
    PlotDescription d;
    d.name = "STRUCTURE scatter plot";
    d.x = std::move(x);
    d.y = std::move(y);
    d.x_range = x_range;
    d.y_range = y_range;
    d.x_title = "X";
    d.y_title = "Y";
    d.texts.push_back({23, 24, "Y: Y vs X: X"});
    return d;
}

// A fitted line of n vertices from x = low to high.
PlotLine fitted(PlotLine::Kind kind, int n, double low, double high,
                const std::function<double(double)>& f) {
    PlotLine line;
    line.kind = kind;
    line.role = "fit";
    for (int i = 0; i < n; ++i) {
        const double x = low + (high - low) * i / (n - 1);
        line.x.push_back(x);
        line.y.push_back(f(x));
    }
    return line;
}

struct Case {
    std::string name;
    std::function<PlotDescription()> plot;
    // Every point its own circle at its own centre in the data's order, and
    // every vertex of each line where the data put it.
    bool as_before;
    std::vector<Page> stand_out;  // data points far from the rest
    int markers;                  // the number of markers, where the data fix them
};

std::vector<Case> cases() {
    return {
        // 300 points a page point or more apart, and a curve through 300
        // vertices: the figure as it always was.
        {"apart",
         [] {
             std::vector<double> x, y;
             for (int i = 0; i < 300; ++i) {
                 x.push_back(i / 30.0);
                 y.push_back((i * 37 % 300) / 30.0);
             }
             PlotDescription d = described(x, y, {0, 10}, {0, 10});
             d.lines.push_back(fitted(PlotLine::Kind::curve, 300, 0, 10,
                                      [](double v) { return 5 + 4 * std::sin(v); }));
             return d;
         },
         true,
         {},
         300},
        // A normal cloud, one point far below its right end, and a smooth
        // curve of a million vertices.
        {"normal",
         [] {
             std::mt19937_64 random(1);
             std::normal_distribution<double> normal;
             std::vector<double> x(million), y(million);
             for (int i = 0; i < million; ++i) {
                 x[i] = normal(random);
                 y[i] = 0.6 * x[i] + 0.8 * normal(random);
             }
             x[million / 2] = 6;
             y[million / 2] = -6;
             PlotDescription d = described(x, y, {-6, 6}, {-6, 6});
             d.lines.push_back(fitted(PlotLine::Kind::curve, million, -5, 5,
                                      [](double v) { return 0.6 * v + 0.3 * std::sin(2 * v); }));
             return d;
         },
         false,
         {{6, -6}},
         -1},
        // A uniform cloud over most of the plot, one point at its far
        // corner, and a rising step function of a million tiny steps with
        // a few large ones.
        {"uniform",
         [] {
             std::mt19937_64 random(2);
             std::uniform_real_distribution<double> uniform(0, 8);
             std::vector<double> x(million), y(million);
             for (int i = 0; i < million; ++i) {
                 x[i] = uniform(random);
                 y[i] = uniform(random);
             }
             x[0] = 10;
             y[0] = 10;
             PlotDescription d = described(x, y, {0, 10}, {0, 10});
             d.lines.push_back(fitted(PlotLine::Kind::steps, million, 0, 8,
                                      [](double v) { return 0.4 * v + std::floor(v) / 2; }));
             return d;
         },
         false,
         {{10, 10}},
         -1},
        // A tenth of the points spread thinly over the plot, the rest in a
        // tight clump: the spread points all stand apart.
        {"thin spread",
         [] {
             std::mt19937_64 random(3);
             std::uniform_real_distribution<double> uniform(0, 10);
             std::normal_distribution<double> normal(5, 0.1);
             std::vector<double> x(million), y(million);
             for (int i = 0; i < million; ++i) {
                 const bool spread = i % 10 == 0;
                 x[i] = spread ? uniform(random) : normal(random);
                 y[i] = spread ? uniform(random) : normal(random);
             }
             return described(x, y, {0, 10}, {0, 10});
         },
         false,
         {},
         -1},
        // Points on a line, and one far from it.
        {"on a line",
         [] {
             std::mt19937_64 random(4);
             std::uniform_real_distribution<double> uniform(0, 10);
             std::vector<double> x(million), y(million);
             for (int i = 0; i < million; ++i) x[i] = y[i] = uniform(random);
             x[7] = 10;
             y[7] = 0;
             return described(x, y, {0, 10}, {0, 10});
         },
         false,
         {{10, 0}},
         -1},
        // Heavy ties: a million points on 35 places.
        {"ties",
         [] {
             std::vector<double> x(million), y(million);
             for (int i = 0; i < million; ++i) {
                 x[i] = i % 7;
                 y[i] = i / 7 % 5;
             }
             return described(x, y, {0, 6}, {0, 4});
         },
         false,
         {{6, 4}},
         35},
    };
}

TEST(FigureThinningTest, SmallFilesThatShowEveryPointAndLine) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const PlotDescription plot = c.plot();
        const std::optional<std::string> doc = svg_figure(plot);
        ASSERT_TRUE(doc);
        EXPECT_LT(doc->size(), most_bytes);
        EXPECT_EQ(parser_complaint(*doc), "");
        const Shown shown = read_figure(*doc);
        std::vector<Page> markers = shown.circles;
        markers.insert(markers.end(), shown.path_markers.begin(), shown.path_markers.end());
        expect_every_point_shown(plot, shown, markers);
        for (const Page& p : c.stand_out) {
            const Page at = shown.page(p.x, p.y);
            EXPECT_TRUE(std::any_of(
                markers.begin(), markers.end(),
                [&](const Page& m) { return std::hypot(m.x - at.x, m.y - at.y) < 0.05; }))
                << "no marker at " << p.x << ", " << p.y;
        }
        if (c.markers >= 0) {
            EXPECT_EQ(markers.size(), static_cast<std::size_t>(c.markers));
        }
        ASSERT_EQ(shown.lines.size(), plot.lines.size());
        for (std::size_t k = 0; k < plot.lines.size(); ++k)
            expect_line_near(plot.lines[k], shown, shown.lines[k]);
        if (!c.as_before) continue;
        ASSERT_EQ(shown.circles.size(), plot.x.size());
        EXPECT_TRUE(shown.path_markers.empty() && shown.filled.empty());
        for (std::size_t i = 0; i < plot.x.size(); ++i) {
            const Page p = shown.page(plot.x[i], plot.y[i]);
            EXPECT_NEAR(shown.circles[i].x, p.x, 0.006) << i;
            EXPECT_NEAR(shown.circles[i].y, p.y, 0.006) << i;
        }
        for (std::size_t k = 0; k < plot.lines.size(); ++k) {
            ASSERT_EQ(shown.lines[k].size(), plot.lines[k].x.size());
            for (std::size_t i = 0; i < plot.lines[k].x.size(); ++i) {
                const Page p = shown.page(plot.lines[k].x[i], plot.lines[k].y[i]);
                EXPECT_NEAR(shown.lines[k][i].x, p.x, 0.006) << i;
                EXPECT_NEAR(shown.lines[k][i].y, p.y, 0.006) << i;
            }
        }
    }
}

}  // namespace
}  // namespace tavrin
