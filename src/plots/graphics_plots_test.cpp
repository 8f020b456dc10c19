#include "plots/graphics_plots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "plots/plot_test_support.h"

namespace tavrin {
namespace {

using fakes::FakeConsole;
using fakes::RecordingDisplay;
using fakes::ReportToFile;

constexpr auto hires = GraphicsResolution::hires;
constexpr auto cga = GraphicsResolution::cga;

const std::string y_name = "       Y    ";
const std::string x_name = "  WEIGHT    ";

// One plot on the recording display, with the keyboard answering `input`.
struct PlotRun {
    explicit PlotRun(GraphicsResolution resolution, std::vector<std::string> input = {""})
        : console(std::move(input)), screen(console), context{display, screen, resolution} {}

    RecordingDisplay display;
    FakeConsole console;
    Screen screen;
    GraphicsContext context;

    const Raster& picture() const { return display.shown; }
};

struct Geometry {
    int width, height;
    int left, right, top, bottom;
    int cell_height;
};
Geometry geometry(GraphicsResolution r) {
    return r == cga ? Geometry{640, 200, 64, 575, 20, 160, 8}
                    : Geometry{640, 350, 64, 575, 35, 280, 14};
}

// The pixel rows of text rows first..last.
bool in_text_rows(const Geometry& g, int y, int first, int last) {
    return y >= (first - 1) * g.cell_height && y < last * g.cell_height;
}

// True when text rows first..last of the picture show exactly `text` written
// from (row, column) on a screen of its own.
::testing::AssertionResult shows_text(const Raster& picture, GraphicsResolution r, int row,
                                      int column, const std::string& text, int last_row) {
    RecordingDisplay display;
    GraphicsScreen alone(display);
    ScreenSize size;
    enter_graphics_mode(alone, r, size);
    alone.set_text_position(row, column);
    alone.output_text(text);
    const Raster& expected = alone.raster();
    if (picture.width != expected.width || picture.height != expected.height) {
        return ::testing::AssertionFailure() << "picture of another size";
    }
    Geometry g = geometry(r);
    for (int y = 0; y < g.height; ++y) {
        if (!in_text_rows(g, y, row, last_row)) continue;
        for (int x = 0; x < g.width; ++x) {
            if (picture.lit(x, y) != expected.lit(x, y)) {
                return ::testing::AssertionFailure() << "differs at " << x << "," << y;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The 5 x 3 marker ring around (x, y), its centre dark.
::testing::AssertionResult marker_at(const Raster& r, int x, int y) {
    const int ring[][2] = {{-1, -1}, {0, -1}, {1, -1}, {-2, 0}, {2, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (auto [dx, dy] : ring) {
        if (!r.lit(x + dx, y + dy)) {
            return ::testing::AssertionFailure()
                   << "no marker pixel at " << x + dx << "," << y + dy;
        }
    }
    if (r.lit(x, y)) return ::testing::AssertionFailure() << "marker centre lit";
    return ::testing::AssertionSuccess();
}

std::string blanks(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}

std::string data_title() {
    return "Y: " + y_name + " vs  X: " + x_name + blanks(45);
}

// ---------------------------------------------------------------- fit plot

TEST(FitGraphicsTest, FrameMarkersAndCurveOnBothScreens) {
    const double x[] = {0, 4, 10};
    const double observed[] = {0, 7, 10};
    const double fitted[] = {1, 5, 9};
    for (GraphicsResolution r : {cga, hires}) {
        Geometry g = geometry(r);
        SCOPED_TRACE(g.height);
        PlotRun run(r);
        plot_fit_graphics(run.context, observed, fitted, x, 3, 0.5, x_name, y_name, 2,
                          fit_graphics_lowess);
        const Raster& p = run.picture();
        ASSERT_EQ(p.width, g.width);
        ASSERT_EQ(p.height, g.height);

        // The frame: 8 pixels beside and 4 above and below the plot area.
        for (int x = g.left - 8; x <= g.right + 8; ++x) {
            EXPECT_TRUE(p.lit(x, g.top - 4)) << x;
            EXPECT_TRUE(p.lit(x, g.bottom + 4)) << x;
        }
        for (int y = g.top - 4; y <= g.bottom + 4; ++y) {
            EXPECT_TRUE(p.lit(g.left - 8, y)) << y;
            EXPECT_TRUE(p.lit(g.right + 8, y)) << y;
        }
        // (xmin, ymin) at the bottom left corner of the plot area, (xmax,
        // ymax) at the top right: column 64 + trunc(511.999999) = 575.
        EXPECT_TRUE(marker_at(p, g.left, g.bottom));
        EXPECT_TRUE(marker_at(p, g.right, g.top));
        // The curve starts at (0, 1) and ends at (10, 9).
        auto row = [&](double v) {
            return g.bottom + g.top -
                   static_cast<int>(v / 10 * (g.bottom - g.top + 0.999999) + g.top);
        };
        EXPECT_TRUE(p.lit(g.left, row(1)));
        EXPECT_TRUE(p.lit(g.right, row(9)));
        // Between them it is unbroken: every column of the plot area has a lit
        // pixel inside the frame.
        for (int x = g.left; x <= g.right; ++x) {
            bool any = false;
            for (int y = g.top - 3; y <= g.bottom + 3; ++y) any = any || p.lit(x, y);
            EXPECT_TRUE(any) << x;
        }

        // Nothing outside the frame but the two text lines.
        for (int y = 0; y < g.height; ++y) {
            if (in_text_rows(g, y, 2, 2) || in_text_rows(g, y, 23, 24)) continue;
            for (int x = 0; x < g.width; ++x) {
                if (x < g.left - 8 || x > g.right + 8 || y < g.top - 4 || y > g.bottom + 4) {
                    EXPECT_FALSE(p.lit(x, y)) << x << "," << y;
                }
            }
        }
    }
}

TEST(FitGraphicsTest, TitlesByKind) {
    struct Case {
        int kind;
        int iterations;
        std::string top_line;  // text row 2
    };
    const Case cases[] = {
        {fit_graphics_lowess, 0,
         blanks(7) + "LOWESS" + blanks(20) + "Non-robust fit" + blanks(17) + "(f = .50)" +
             blanks(7)},
        {fit_graphics_lowess, 2,
         blanks(7) + "LOWESS" + blanks(15) + "Robust fit (2 iterations)" + blanks(11) +
             "(f = .50)" + blanks(7)},
        {fit_graphics_isotone, 2, blanks(80)},
    };
    const double x[] = {1, 2, 3};
    const double y[] = {1, 3, 2};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << ", iterations " << c.iterations);
        ASSERT_EQ(c.top_line.size(), 80u);
        PlotRun run(hires);
        plot_fit_graphics(run.context, y, y, x, 3, 0.5, x_name, y_name, c.iterations, c.kind);
        EXPECT_TRUE(shows_text(run.picture(), hires, 2, 1, c.top_line, 2));
        // 80 characters from column 24: the last 23 (blanks) wrap onto row 24.
        EXPECT_TRUE(shows_text(run.picture(), hires, 23, 24, data_title(), 24));
    }
}

TEST(FitGraphicsTest, ShownWhileWaitingForOneLine) {
    const double x[] = {1, 2};
    const double y[] = {1, 2};
    PlotRun run(hires, {"", "NEXT COMMAND"});
    plot_fit_graphics(run.context, y, y, x, 2, 0.5, x_name, y_name, 0, fit_graphics_isotone);
    EXPECT_EQ(run.display.shows, 1);
    EXPECT_FALSE(run.display.showing);  // back to the text screen
    EXPECT_EQ(run.console.reads(), 1);
    // The plot prompts nothing: the screen shows only the echo of the empty line.
    EXPECT_EQ(run.console.screen(), "\n");
}

// ---------------------------------------------------------------- degenerate data

TEST(GraphicsPlotsTest, DegenerateRangesShowNothing) {
    const double same[] = {3, 3, 3};
    const double rising[] = {1, 2, 3};
    struct Case {
        const char* what;
        std::function<void(const GraphicsContext&)> plot;
        bool degenerate;
    };
    const Case cases[] = {
        {"fit, all x equal",
         [&](const GraphicsContext& c) {
             plot_fit_graphics(c, rising, rising, same, 3, 0.5, x_name, y_name, 2, 1);
         },
         true},
        {"fit, all values equal",
         [&](const GraphicsContext& c) {
             plot_fit_graphics(c, same, same, rising, 3, 0.5, x_name, y_name, 2, 1);
         },
         true},
        {"fit, no points",
         [&](const GraphicsContext& c) {
             plot_fit_graphics(c, same, same, rising, 0, 0.5, x_name, y_name, 2, 1);
         },
         true},
        {"two-phase, all y equal",
         [&](const GraphicsContext& c) {
             plot_two_phase_graphics(c, same, rising, 3, x_name, y_name, 0, 1, 0, 1, 2);
         },
         true},
        {"transform, all x equal",
         [&](const GraphicsContext& c) { plot_transform_graphics(c, rising, same, 3, y_name); },
         true},
        {"scatter, all y equal",
         [&](const GraphicsContext& c) {
             plot_reference_graphics(c, same, rising, 3, reference_scatter, x_name, y_name);
         },
         true},
        // With the zero line, equal y values get the range from 0 to them.
        {"residuals, all y equal",
         [&](const GraphicsContext& c) {
             plot_reference_graphics(c, same, rising, 3, reference_residuals, x_name, y_name);
         },
         false},
        {"equality, all values equal",
         [&](const GraphicsContext& c) {
             plot_reference_graphics(c, same, same, 3, reference_equality, x_name, y_name);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlotRun run(cga);
        c.plot(run.context);
        if (c.degenerate) {
            EXPECT_EQ(run.console.screen(), "Degenerate data set.");
            EXPECT_EQ(run.display.shows, 0);
            EXPECT_EQ(run.console.reads(), 0);
        } else {
            EXPECT_EQ(run.display.shows, 1);
            EXPECT_EQ(run.console.reads(), 1);
        }
        EXPECT_FALSE(run.display.showing);
    }
}

// ---------------------------------------------------------------- two-phase plot

// On the 640 x 200 screen: a flat left segment at y = 5 up to the change
// point x = 5, then a right segment of slope 10 that leaves the frame at its
// top. The frame is (56, 16) to (583, 164); the lines are cut at its inside.
TEST(TwoPhaseGraphicsTest, LinesAreCutAtTheFrame) {
    const double x[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const double y[] = {0, 2, 4, 5, 5, 5, 6, 8, 10, 9, 7};
    PlotRun run(cga);
    plot_two_phase_graphics(run.context, y, x, 11, x_name, y_name, 5, 0, -45, 10, 5);
    const Raster& p = run.picture();
    Geometry g = geometry(cga);

    // y = 5: row 160 + 20 - trunc(0.5 x 140.999999 + 20) = 90, from the inside
    // of the frame (column 57) to the change point (64 + trunc(255.9999995)).
    for (int x = 57; x <= 319; ++x) EXPECT_TRUE(p.lit(x, 90)) << x;
    EXPECT_FALSE(p.lit(55, 90));
    EXPECT_FALSE(p.lit(0, 90));
    // The steep segment reaches the inside of the frame's top edge (row 17):
    // it runs from (319, 90) to row 180 - trunc(6.75 x 140.999999 + 20) = -791
    // at the right screen edge (x = 11.25 there), so it crosses row 17 near
    // column 319 + 73 x 321 / 881 = 345.6.
    bool crosses = false;
    for (int x = 343; x <= 348; ++x) crosses = crosses || p.lit(x, 17);
    EXPECT_TRUE(crosses);
    for (int y = 0; y < g.height; ++y) {
        if (in_text_rows(g, y, 23, 24)) continue;
        for (int x = 0; x < g.width; ++x) {
            if (x < g.left - 8 || x > g.right + 8 || y < g.top - 4 || y > g.bottom + 4) {
                EXPECT_FALSE(p.lit(x, y)) << x << "," << y;
            }
        }
    }
    // The clip region is whole again for the title.
    EXPECT_TRUE(shows_text(p, cga, 23, 24, data_title(), 24));
}

// ---------------------------------------------------------------- reference plots

TEST(ReferenceGraphicsTest, ReferenceLineByKind) {
    Geometry g = geometry(cga);
    struct Case {
        int kind;
        std::vector<double> y, x;
        // The line's value at x, or nothing for no line.
        std::optional<std::function<double(double)>> line;
        double low, high;  // the y range the line is drawn in
    };
    auto zero = [](double) { return 0.0; };
    const Case cases[] = {
        {reference_equality, {1, 3, 5, 9}, {2, 4, 6, 8}, [](double v) { return v; }, 1, 9},
        {reference_differences, {-2, 3, 1, -1}, {1, 2, 3, 4}, zero, -2, 3},
        {reference_scatter, {-2, 3, 1, -1}, {1, 2, 3, 4}, std::nullopt, -2, 3},
        {reference_residuals, {-2, 3, 1, -1}, {1, 2, 3, 4}, zero, -2, 3},
        {reference_residuals, {0, 0, 0}, {1, 2, 3}, zero, -0.000001, 0.000001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "kind " << c.kind << ", range " << c.low << " to " << c.high);
        PlotRun run(cga);
        plot_reference_graphics(run.context, c.y.data(), c.x.data(), static_cast<int>(c.x.size()),
                                c.kind, x_name, y_name);
        const Raster& p = run.picture();
        ASSERT_EQ(p.height, 200);
        double xlow = c.kind == reference_equality ? c.low : c.x.front();
        double xhigh = c.kind == reference_equality ? c.high : c.x.back();
        // The ideal row of the line at a pixel column, as a real number.
        auto ideal_row = [&](int px) {
            double v = xlow + (px - g.left) * (xhigh - xlow) / 511.999999;
            double fraction = ((*c.line)(v)-c.low) / (c.high - c.low);
            return g.bottom + g.top - (fraction * 140.999999 + g.top);
        };
        if (c.line) {
            // Across the whole inside of the frame, near its course: its ends at
            // the screen edges are whole pixels (truncated), and the pixels
            // between them are rounded, so up to 1.5 pixels off.
            for (int px = g.left - 7; px <= g.right + 7; ++px) {
                double y = ideal_row(px);
                bool near = false;
                for (int py = static_cast<int>(y) - 2; py <= static_cast<int>(y) + 2; ++py) {
                    near = near || (std::abs(py - y) <= 1.5 && p.lit(px, py));
                }
                EXPECT_TRUE(near) << px;
            }
            // and cut at the frame.
            int y_left = static_cast<int>(ideal_row(g.left - 9));
            EXPECT_FALSE(p.lit(g.left - 9, y_left) || p.lit(g.left - 9, y_left + 1));
        } else {
            // No line: the row of zero holds only marker pixels.
            int row0 = 180 - static_cast<int>(2.0 / 5.0 * 140.999999 + 20);
            int lit = 0;
            for (int px = g.left - 7; px <= g.right + 7; ++px) lit += p.lit(px, row0) ? 1 : 0;
            EXPECT_LT(lit, 10);
        }
        EXPECT_TRUE(shows_text(p, cga, 23, 24, data_title(), 24));
    }
}

// The zero line of the differences and residual plots is always in the
// frame: a steady bias lies above it, and equal values (5, 5, 5) stand at the
// top of the range 0..5 instead of hundreds of millions of pixels away.
TEST(ReferenceGraphicsTest, ZeroLineAlwaysInTheFrame) {
    struct Case {
        int kind;
        std::vector<double> y, x;
        double high;  // the y range is 0..high
    };
    const Case cases[] = {
        {reference_differences, {1.8, 2.1, 2.0, 2.3, 1.9}, {1, 2, 3, 4, 5}, 2.3},
        {reference_residuals, {5, 5, 5}, {1, 2, 3}, 5},
        {reference_residuals, {-1, -3, -2}, {1, 2, 3}, 0},
    };
    Geometry g = geometry(cga);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << ", y from " << c.y.front());
        PlotRun run(cga);
        int n = static_cast<int>(c.x.size());
        plot_reference_graphics(run.context, c.y.data(), c.x.data(), n, c.kind, x_name, y_name);
        const Raster& p = run.picture();
        ASSERT_EQ(run.display.shows, 1);
        double low = c.high == 0 ? -3 : 0;
        double high = c.high == 0 ? 0 : c.high;
        // row 180 - trunc((y - low) / (high - low) x 140.999999 + 20)
        auto row = [&](double y) {
            return 180 - static_cast<int>((y - low) / (high - low) * 140.999999 + 20);
        };
        double xlow = c.x.front(), xhigh = c.x.back();
        for (int i = 0; i < n; ++i) {
            int px = 64 + static_cast<int>((c.x[i] - xlow) / (xhigh - xlow) * 511.999999);
            EXPECT_TRUE(marker_at(p, px, row(c.y[i]))) << i;
        }
        // The zero line on the frame's bottom (or top) row of the plot area,
        // from the inside of the frame's left edge to that of its right edge.
        int zero_row = row(0);
        EXPECT_EQ(zero_row, c.high == 0 ? g.top : g.bottom);
        EXPECT_TRUE(p.lit(g.left - 7, zero_row));
        EXPECT_TRUE(p.lit(g.right + 7, zero_row));
    }
}

// What the figure file adds (the change point's upright, the mean
// difference and the limits of agreement) stays out of the window: the
// change point's column of the frame is dark but where the broken line
// and the marker at (5, 5) cross it, and the inside of the frame's right
// edge is lit only on the zero line.
TEST(ReferenceGraphicsTest, WindowHasNoneOfTheFiguresAdditions) {
    Geometry g = geometry(cga);
    {
        const double x[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        const double y[] = {0, 2, 4, 5, 5, 5, 6, 8, 10, 9, 7};
        PlotRun run(cga);
        plot_two_phase_graphics(run.context, y, x, 11, x_name, y_name, 5, 0, -45, 10, 5);
        // The change point's column, 64 + trunc(0.5 x 511.999999) = 319; the
        // line and the marker at row 90, the steep segment leaving it upwards
        // about 2.8 rows a column.
        for (int row = g.top - 3; row <= g.bottom + 3; ++row) {
            if (row < 86 || row > 91) {
                EXPECT_FALSE(run.picture().lit(319, row)) << row;
            }
        }
    }
    {
        // Differences about 0.14 with SD 0.32: limits at -0.49 and 0.77.
        const double x[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        const double d[] = {0.3, -0.2, 0.5, 0.1, -0.4, 0.6, 0.2, -0.1, 0.4, 0.0};
        PlotRun run(cga);
        plot_reference_graphics(run.context, d, x, 10, reference_differences, x_name, y_name);
        // The range -0.4..0.6: zero at 180 - trunc(0.4 x 140.999999 + 20) = 104.
        for (int row = g.top - 3; row <= g.bottom + 3; ++row)
            EXPECT_EQ(run.picture().lit(g.right + 7, row), row == 104) << row;
    }
}

// ---------------------------------------------------------------- transform plot

TEST(TransformGraphicsTest, AnswerSetsTheStopFlag) {
    struct Case {
        std::vector<std::string> input;
        bool stop;
    };
    const Case cases[] = {
        {{"b"}, true}, {{"B"}, true},   {{"Box-Cox"}, true}, {{"x"}, false},
        {{""}, false}, {{" b"}, false}, {{}, false},  // end of input
    };
    const double x[] = {1, 2, 3, 4};
    const double t[] = {-1.5, -0.2, 0.4, 1.3};
    const std::string name = "   HEIGHT   ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.empty() ? std::string("end of input") : c.input.front());
        PlotRun run(hires, c.input);
        EXPECT_EQ(plot_transform_graphics(run.context, t, x, 4, name), c.stop);
        EXPECT_EQ(run.console.reads(), 1);
        EXPECT_FALSE(run.display.showing);
        EXPECT_TRUE(shows_text(run.picture(), hires, 23, 16,
                               "Transformed " + name + " vs  Original " + name + blanks(30), 24));
        // Markers only: the points (1, -1.5) and (4, 1.3) at opposite corners.
        EXPECT_TRUE(marker_at(run.picture(), 64, 280));
        EXPECT_TRUE(marker_at(run.picture(), 575, 35));
    }
}

// ---------------------------------------------------------------- pause

TEST(GraphicsPauseTest, OnlyWhenTheReportGoesToTheScreenOnly) {
    FakeConsole console({""});
    Screen screen(console);
    OutputUnit unit;
    ReportWriter report(screen, unit);
    graphics_pause(report);
    EXPECT_EQ(console.reads(), 1);
    EXPECT_EQ(console.screen(), "\n" + blanks(25) + "[ Press <Enter> to continue ]  \n");

    ReportToFile to_file({""});
    graphics_pause(to_file.report);
    EXPECT_EQ(to_file.console.reads(), 0);
    EXPECT_EQ(to_file.console.screen(), "");
    EXPECT_EQ(to_file.file(), "");
}

}  // namespace
}  // namespace tavrin
