#include "plots/graphics.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "plots/font.h"
#include "plots/plot_test_support.h"

namespace tavrin {
namespace {

using fakes::RecordingDisplay;
using Pixel = std::pair<int, int>;

std::set<Pixel> lit_pixels(const Raster& r) {
    std::set<Pixel> lit;
    for (int y = 0; y < r.height; ++y) {
        for (int x = 0; x < r.width; ++x) {
            if (r.lit(x, y)) lit.insert({x, y});
        }
    }
    return lit;
}

// A screen in a graphics mode of the given size, for drawing tests.
struct Drawing {
    explicit Drawing(VideoMode mode = VideoMode::cga_two_colour,
                     AdapterKind adapter = AdapterKind::vga)
        : graphics(display, adapter) {
        EXPECT_TRUE(graphics.set_video_mode(mode));
    }
    RecordingDisplay display;
    GraphicsScreen graphics;
    std::set<Pixel> lit() const { return lit_pixels(graphics.raster()); }
};

// ---------------------------------------------------------------- modes

TEST(GraphicsModeTest, ModeChosenFromAdapterAndSetting) {
    using A = AdapterKind;
    using M = MonitorKind;
    using R = GraphicsResolution;
    using V = VideoMode;
    struct Case {
        A adapter;
        M monitor;
        R resolution;
        bool entered;
        V mode;
        int width, height;
    };
    const Case cases[] = {
        {A::vga, M::colour, R::hires, true, V::ega_sixteen_colour, 640, 350},
        {A::vga, M::colour, R::cga, true, V::cga_two_colour, 640, 200},
        {A::ega, M::colour, R::hires, true, V::ega_sixteen_colour, 640, 350},
        {A::ega, M::monochrome, R::hires, true, V::ega_monochrome, 640, 350},
        {A::mcga, M::colour, R::cga, true, V::cga_two_colour, 640, 200},
        {A::olivetti_ega, M::colour, R::hires, true, V::ega_sixteen_colour, 640, 350},
        {A::cga, M::colour, R::hires, true, V::cga_two_colour, 640, 200},
        {A::cga, M::colour, R::cga, true, V::cga_two_colour, 640, 200},
        {A::olivetti_cga, M::colour, R::hires, true, V::olivetti_640x400, 640, 400},
        {A::olivetti_cga, M::colour, R::cga, true, V::cga_two_colour, 640, 200},
        {A::hercules, M::monochrome, R::hires, true, V::hercules_monochrome, 720, 348},
        {A::hercules, M::monochrome, R::cga, true, V::hercules_monochrome, 720, 348},
        {A::monochrome_text, M::monochrome, R::hires, false, V::default_text, -1, -1},
        {A::none, M::colour, R::cga, false, V::default_text, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "adapter " << static_cast<int>(c.adapter)
                                          << ", setting " << static_cast<int>(c.resolution));
        RecordingDisplay display;
        GraphicsScreen graphics(display, c.adapter, c.monitor);
        ScreenSize size{-1, -1};  // left alone when no mode is entered
        EXPECT_EQ(enter_graphics_mode(graphics, c.resolution, size), c.entered);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
        VideoConfig config = graphics.query_video_config();
        EXPECT_EQ(config.mode, c.mode);
        EXPECT_EQ(config.text_rows, 25);
        EXPECT_EQ(graphics.raster().width * graphics.raster().height,
                  c.entered ? c.width * c.height : 0);
    }
}

TEST(GraphicsModeTest, NoDisplayMeansNoAdapter) {
    NoGraphicsDisplay display;
    GraphicsScreen graphics(display);
    EXPECT_EQ(graphics.query_video_config().adapter, AdapterKind::none);
    ScreenSize size;
    EXPECT_FALSE(enter_graphics_mode(graphics, GraphicsResolution::hires, size));
    EXPECT_FALSE(graphics.set_video_mode(VideoMode::ega_sixteen_colour));
    // A mode the adapter does not have is refused as well.
    RecordingDisplay shown;
    GraphicsScreen cga(shown, AdapterKind::cga);
    EXPECT_FALSE(cga.set_video_mode(VideoMode::ega_sixteen_colour));
    EXPECT_TRUE(cga.set_video_mode(VideoMode::cga_two_colour));
    EXPECT_FALSE(cga.set_text_rows(43));
}

TEST(GraphicsModeTest, ProbeShowsNothing) {
    RecordingDisplay display;
    EXPECT_TRUE(probe_graphics(display));
    EXPECT_EQ(display.shows, 0);  // no window flashes up at start-up
    NoGraphicsDisplay none;
    EXPECT_FALSE(probe_graphics(none));
}

TEST(GraphicsModeTest, TextModeDrawsNothingAndTakesThePictureAway) {
    RecordingDisplay display;
    GraphicsScreen graphics(display);
    graphics.draw_rectangle_outline(0, 0, 10, 10);
    graphics.output_text("TEXT");
    graphics.show();
    EXPECT_EQ(display.shows, 0);

    ASSERT_TRUE(graphics.set_video_mode(VideoMode::cga_two_colour));
    graphics.line_to(5, 5);
    graphics.show();
    EXPECT_TRUE(display.showing);
    EXPECT_TRUE(display.shown.lit(5, 5));
    ASSERT_TRUE(graphics.set_video_mode(VideoMode::default_text));
    EXPECT_FALSE(display.showing);
    // Entering a mode again starts from a clear screen.
    ASSERT_TRUE(graphics.set_video_mode(VideoMode::cga_two_colour));
    EXPECT_TRUE(lit_pixels(graphics.raster()).empty());
}

// ---------------------------------------------------------------- frame and pixels

TEST(PlotFrameTest, FrameOfEachScreenSize) {
    struct Case {
        int width, height;
        int left, right, top, bottom;
    };
    // W x 0.9 with 0.9 in single precision is just below 576 for W = 640.
    const Case cases[] = {
        {640, 200, 64, 575, 20, 160},
        {640, 350, 64, 575, 35, 280},
        {720, 348, 72, 647, 34, 278},
        {640, 400, 64, 575, 40, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        PlotFrame f = plot_frame({c.width, c.height});
        EXPECT_EQ(f.left, c.left);
        EXPECT_EQ(f.right, c.right);
        EXPECT_EQ(f.top, c.top);
        EXPECT_EQ(f.bottom, c.bottom);
        EXPECT_DOUBLE_EQ(f.xspan, c.right - c.left + 0.999999);
        EXPECT_DOUBLE_EQ(f.yspan, c.bottom - c.top + 0.999999);
    }
}

TEST(PlotFrameTest, PixelOfValue) {
    PlotFrame f = plot_frame({640, 200});
    struct Case {
        double value, vmin, vmax;
        double span;
        int origin;
        int expected;
    };
    const Case cases[] = {
        {10.0, 0.0, 10.0, f.xspan, f.left, 575},  // 64 + trunc(511.999999)
        {0.0, 0.0, 10.0, f.xspan, f.left, 64},
        {5.0, 0.0, 10.0, f.xspan, f.left, 319},     // 64 + trunc(255.9999995)
        {10.0, 0.0, 10.0, f.yspan, f.top, 160},     // drawn at row 160 + 20 - 160 = top
        {0.0, 0.0, 10.0, f.yspan, f.top, 20},       // drawn at row bottom
        {-10.0, 0.0, 10.0, f.xspan, f.left, -447},  // truncated towards zero: -447.999999
        {1e300, 0.0, 1.0, f.xspan, f.left, 1 << 28},
        {-1e300, 0.0, 1.0, f.xspan, f.left, -(1 << 28)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(to_pixel(c.value, c.vmin, c.vmax, c.span, c.origin), c.expected);
    }
    // The screen edges stand for values beyond the data: 64 pixels to the left
    // of the frame is 64 / 511.999999 of the range.
    EXPECT_NEAR(from_pixel(0, 0.0, 10.0, f.xspan, f.left), -1.25, 1e-6);
    EXPECT_NEAR(from_pixel(640, 0.0, 10.0, f.xspan, f.left), 11.25, 1e-6);
    EXPECT_DOUBLE_EQ(from_pixel(64, 2.0, 3.0, f.xspan, f.left), 2.0);
}

// ---------------------------------------------------------------- drawing

TEST(DrawingTest, RectangleOutlineIncludesBothCorners) {
    Drawing d;
    d.graphics.draw_rectangle_outline(12, 7, 3, 2);  // corners in any order
    std::set<Pixel> expected;
    for (int x = 3; x <= 12; ++x) {
        expected.insert({x, 2});
        expected.insert({x, 7});
    }
    for (int y = 2; y <= 7; ++y) {
        expected.insert({3, y});
        expected.insert({12, y});
    }
    EXPECT_EQ(d.lit(), expected);
}

// The plot marker: the ellipse in a 5 x 3 box.
//   . # # # .
//   # . . . #
//   . # # # .
TEST(DrawingTest, MarkerEllipse) {
    Drawing d;
    d.graphics.draw_ellipse_outline(98, 49, 102, 51);
    std::set<Pixel> expected = {{99, 49},  {100, 49}, {101, 49}, {98, 50},
                                {102, 50}, {99, 51},  {100, 51}, {101, 51}};
    EXPECT_EQ(d.lit(), expected);
}

// Larger ellipses: inside the box, touching all four sides, symmetric, and
// closed (a fill from the centre does not leak out of the box).
TEST(DrawingTest, EllipseOutlineShape) {
    struct Box {
        int x1, y1, x2, y2;
    };
    const Box boxes[] = {{10, 10, 50, 30}, {10, 10, 49, 29}, {100, 20, 104, 90}, {5, 5, 8, 6}};
    for (const Box& b : boxes) {
        SCOPED_TRACE(::testing::Message() << b.x1 << "," << b.y1 << " " << b.x2 << "," << b.y2);
        Drawing d;
        d.graphics.draw_ellipse_outline(b.x1, b.y1, b.x2, b.y2);
        std::set<Pixel> lit = d.lit();
        ASSERT_FALSE(lit.empty());
        int min_x = 1 << 20, max_x = -1, min_y = 1 << 20, max_y = -1;
        for (auto [x, y] : lit) {
            min_x = std::min(min_x, x);
            max_x = std::max(max_x, x);
            min_y = std::min(min_y, y);
            max_y = std::max(max_y, y);
            EXPECT_TRUE(lit.count({b.x1 + b.x2 - x, y})) << x << "," << y;
            EXPECT_TRUE(lit.count({x, b.y1 + b.y2 - y})) << x << "," << y;
        }
        EXPECT_EQ(min_x, b.x1);
        EXPECT_EQ(max_x, b.x2);
        EXPECT_EQ(min_y, b.y1);
        EXPECT_EQ(max_y, b.y2);
        // The centre of a box with room inside stays dark, and is enclosed.
        if (b.x2 - b.x1 >= 4 && b.y2 - b.y1 >= 4) {
            Pixel centre{(b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2};
            EXPECT_FALSE(lit.count(centre));
            std::set<Pixel> reached = {centre};
            std::vector<Pixel> todo = {centre};
            while (!todo.empty()) {
                auto [x, y] = todo.back();
                todo.pop_back();
                ASSERT_TRUE(x > b.x1 && x < b.x2 && y > b.y1 && y < b.y2)
                    << "leaks at " << x << "," << y;
                for (Pixel next :
                     {Pixel{x + 1, y}, Pixel{x - 1, y}, Pixel{x, y + 1}, Pixel{x, y - 1}}) {
                    if (!lit.count(next) && reached.insert(next).second) todo.push_back(next);
                }
            }
        }
    }
}

// Lines include both ends, take one pixel per step of the longer axis, and
// stay within half a pixel of the true line.
TEST(DrawingTest, LinesFollowTheirCourse) {
    struct Case {
        int x0, y0, x1, y1;
    };
    const Case cases[] = {{10, 10, 60, 10}, {10, 10, 10, 60},   {0, 0, 99, 99},
                          {5, 90, 200, 13}, {300, 5, 290, 180}, {7, 7, 7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1);
        Drawing d;
        d.graphics.move_to(c.x0, c.y0);
        d.graphics.line_to(c.x1, c.y1);
        std::set<Pixel> lit = d.lit();
        EXPECT_TRUE(lit.count({c.x0, c.y0}));
        EXPECT_TRUE(lit.count({c.x1, c.y1}));
        int steps = std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0)) + 1;
        EXPECT_EQ(static_cast<int>(lit.size()), steps);
        for (auto [x, y] : lit) {
            // Distance from the line along the shorter axis.
            double dx = c.x1 - c.x0, dy = c.y1 - c.y0;
            if (std::abs(dx) >= std::abs(dy) && dx != 0) {
                EXPECT_LE(std::abs(c.y0 + (x - c.x0) * dy / dx - y), 0.5);
            } else if (dy != 0) {
                EXPECT_LE(std::abs(c.x0 + (y - c.y0) * dx / dy - x), 0.5);
            }
        }
    }
}

// A line running far off the screen shows exactly the pixels of its course
// across the screen; the pen ends at the far point.
TEST(DrawingTest, LinesFarOffTheScreen) {
    Drawing d;
    d.graphics.move_to(-1000000, -1000000);
    d.graphics.line_to(1000000, 1000000);
    std::set<Pixel> expected;
    for (int k = 0; k < 200; ++k) expected.insert({k, k});
    EXPECT_EQ(d.lit(), expected);

    Drawing steep;
    steep.graphics.move_to(100, 100);
    steep.graphics.line_to(101, -(1 << 30));  // held at -2^29: still one column
    std::set<Pixel> lit = steep.lit();
    ASSERT_FALSE(lit.empty());
    for (auto [x, y] : lit) EXPECT_EQ(x, 100);
    EXPECT_TRUE(lit.count({100, 0}));
    EXPECT_TRUE(lit.count({100, 100}));
}

TEST(DrawingTest, ClipRegionCutsEveryOperation) {
    Drawing d;
    d.graphics.set_clip_region(110, 60, 20, 10);  // corners in any order
    d.graphics.move_to(0, 30);
    d.graphics.line_to(639, 30);
    d.graphics.draw_rectangle_outline(0, 0, 200, 100);
    d.graphics.draw_ellipse_outline(100, 50, 140, 70);
    d.graphics.set_text_position(2, 1);
    d.graphics.output_text("################");
    for (auto [x, y] : d.lit()) {
        EXPECT_TRUE(x >= 20 && x <= 110 && y >= 10 && y <= 60) << x << "," << y;
    }
    // Inside, the line is whole.
    for (int x = 20; x <= 110; ++x) EXPECT_TRUE(d.graphics.raster().lit(x, 30)) << x;

    // Back on the whole screen, everything draws again.
    d.graphics.set_clip_region(0, 0, 640, 200);
    d.graphics.move_to(0, 199);
    d.graphics.line_to(639, 199);
    EXPECT_TRUE(d.graphics.raster().lit(0, 199));
    EXPECT_TRUE(d.graphics.raster().lit(639, 199));
}

// ---------------------------------------------------------------- text

struct Cell {
    int x, y, width, height;
};

// The pixels lit inside one character cell.
int lit_in(const Raster& r, Cell c) {
    int n = 0;
    for (int y = c.y; y < c.y + c.height; ++y) {
        for (int x = c.x; x < c.x + c.width; ++x) n += r.lit(x, y) ? 1 : 0;
    }
    return n;
}

TEST(TextTest, CharactersStandInTheirCells) {
    struct Case {
        VideoMode mode;
        int row, column;
        Cell cell;  // where the character must stand
        AdapterKind adapter = AdapterKind::vga;
    };
    const Case cases[] = {
        {VideoMode::cga_two_colour, 1, 1, {0, 0, 8, 8}},
        {VideoMode::cga_two_colour, 23, 24, {184, 176, 8, 8}},
        {VideoMode::ega_sixteen_colour, 23, 24, {184, 308, 8, 14}},
        {VideoMode::ega_sixteen_colour, 25, 80, {632, 336, 8, 14}},
        {VideoMode::olivetti_640x400, 2, 1, {0, 16, 8, 16}, AdapterKind::olivetti_cga},
        {VideoMode::hercules_monochrome, 2, 2, {9, 13, 9, 13}, AdapterKind::hercules},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "row " << c.row << ", column " << c.column);
        Drawing d(c.mode, c.adapter);
        d.graphics.set_text_position(c.row, c.column);
        d.graphics.output_text("W");
        const Raster& r = d.graphics.raster();
        int inside = lit_in(r, c.cell);
        EXPECT_GT(inside, 10);
        EXPECT_EQ(static_cast<int>(d.lit().size()), inside);
    }
}

TEST(TextTest, TextWrapsAfterColumn80AndBlanksClearTheirCells) {
    Drawing d;
    d.graphics.draw_rectangle_outline(0, 8, 639, 23);  // under rows 2 and 3
    d.graphics.set_text_position(2, 79);
    d.graphics.output_text("AB C");  // A, B in columns 79, 80; blank and C on row 3
    const Raster& r = d.graphics.raster();
    EXPECT_GT(lit_in(r, {78 * 8, 8, 8, 8}), 0);
    EXPECT_GT(lit_in(r, {79 * 8, 8, 8, 8}), 0);
    EXPECT_EQ(lit_in(r, {0, 16, 8, 8}), 0);  // the blank erased the rectangle's edge
    EXPECT_GT(lit_in(r, {8, 16, 8, 8}), 0);
    EXPECT_TRUE(r.lit(16, 23));                  // the cell after C keeps its edge pixel
    EXPECT_EQ(lit_in(r, {0, 24, 640, 176}), 0);  // nothing below row 3

    // Past the last row, text is dropped.
    Drawing last;
    last.graphics.set_text_position(25, 80);
    last.graphics.output_text("XY");
    EXPECT_GT(lit_in(last.graphics.raster(), {632, 192, 8, 8}), 0);
    EXPECT_EQ(static_cast<int>(last.lit().size()),
              lit_in(last.graphics.raster(), {632, 192, 8, 8}));
}

// Every printable character but the blank shows something, and no two look
// alike. Characters outside printable ASCII show as "?".
TEST(TextTest, FontGlyphsAreDistinct) {
    std::set<font::Glyph> seen;
    for (int c = 33; c <= 126; ++c) {
        const font::Glyph& g = font::glyph(static_cast<char>(c));
        bool any = false;
        for (auto row : g) {
            EXPECT_LT(row, 1 << font::glyph_width) << static_cast<char>(c);
            any = any || row != 0;
        }
        EXPECT_TRUE(any) << static_cast<char>(c);
        EXPECT_TRUE(seen.insert(g).second) << static_cast<char>(c) << " repeats a glyph";
    }
    for (auto row : font::glyph(' ')) EXPECT_EQ(row, 0);
    EXPECT_EQ(font::glyph('\t'), font::glyph('?'));
    EXPECT_EQ(font::glyph(static_cast<char>(0xE9)), font::glyph('?'));
}

}  // namespace
}  // namespace tavrin
