// The graphics plots saved as SVG files: what the files hold, read back by
// an independent parser, and how a real renderer draws them beside the
// screen's raster of the same plot (tests/svg_check.py); the saving itself:
// no window, no wait, the numbering, a failed write.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "plots/graphics_plots.h"
#include "plots/plot_test_support.h"
#include "plots/svg_surface.h"
#include "sysfile_harness.h"

namespace tavrin {
namespace {

using fakes::FakeConsole;
using fakes::lines_of;
using fakes::RecordingDisplay;

constexpr auto hires = GraphicsResolution::hires;
constexpr auto cga = GraphicsResolution::cga;

const std::string y_name = "       Y    ";
const std::string x_name = "  WEIGHT    ";
const std::string data_title = "Y:        Y     vs  X:   WEIGHT";

std::string blanks(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}

// A plot drawn the two ways: on a graphics context or into a file.
struct Drawing {
    std::function<void(const GraphicsContext&)> on_screen;
    std::function<void(const PlotFileContext&)> to_file;
};

// A plot file saved beside the report file PLOT.DAT of an in-memory host.
struct FileRun {
    explicit FileRun(GraphicsResolution resolution) : context{files, resolution} {
        files.restart("PLOT");
    }
    FakeConsole console;
    Screen screen{console};
    MemoryFileSystem disk;
    PlotFiles files{disk, screen};
    PlotFileContext context;
};

// ---------------------------------------------------------------- against the raster

struct Case {
    std::string name;
    Drawing drawing;
    int markers;
    std::vector<int> polylines;  // vertices of each line
    std::vector<std::string> texts;
};

std::string json_list(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", \"" : "\"") + items[i] + "\"";
    return out + "]";
}

std::string json_list(const std::vector<int>& items) {
    std::vector<std::string> texts;
    for (int v : items) texts.push_back(std::to_string(v));
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? ", " : "") + texts[i];
    return out + "]";
}

std::string pbm(const Raster& r) {
    std::string out = "P4\n" + std::to_string(r.width) + " " + std::to_string(r.height) + "\n";
    const int stride = (r.width + 7) / 8;
    for (int y = 0; y < r.height; ++y) {
        std::string row(static_cast<std::size_t>(stride), '\0');
        for (int x = 0; x < r.width; ++x) {
            if (r.lit(x, y))
                row[static_cast<std::size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
        }
        out += row;
    }
    return out;
}

std::vector<Case> cases() {
    // Ten points about a rising curve, x ascending.
    static const double x[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    static const double y[] = {2.0, 2.6, 2.2, 4.1, 5.5, 5.0, 6.8, 7.9, 7.1, 9.6};
    static const double fit[] = {2.1, 2.5, 3.0, 3.9, 4.8, 5.6, 6.5, 7.3, 8.2, 9.2};
    static const double bias[] = {0.3, -0.2, 0.5, 0.1, -0.4, 0.6, 0.2, -0.1, 0.4, 0.0};
    const std::string lowess_line =
        "LOWESS" + blanks(15) + "Robust fit (2 iterations)" + blanks(11) + "(f = .50)";
    auto fit_plot = [&](int kind) {
        return Drawing{[=](const GraphicsContext& c) {
                           plot_fit_graphics(c, y, fit, x, 10, 0.5, x_name, y_name, 2, kind);
                       },
                       [=](const PlotFileContext& c) {
                           save_fit_plot(c, y, fit, x, 10, 0.5, x_name, y_name, 2, kind);
                       }};
    };
    // The broken line y = 1 + 0.5 x up to x = 5, then 3.5 + 1.2 (x - 5);
    // and one so steep that its ends lie millions of pixels off the screen.
    auto two_phase = [&](double slope1, double slope2) {
        double a1 = 3.5 - slope1 * 5, a2 = 3.5 - slope2 * 5;
        return Drawing{
            [=](const GraphicsContext& c) {
                plot_two_phase_graphics(c, y, x, 10, x_name, y_name, a1, slope1, a2, slope2, 5);
            },
            [=](const PlotFileContext& c) {
                save_two_phase_plot(c, y, x, 10, x_name, y_name, a1, slope1, a2, slope2, 5);
            }};
    };
    auto reference = [&](const double* ys, int kind) {
        return Drawing{[=](const GraphicsContext& c) {
                           plot_reference_graphics(c, ys, x, 10, kind, x_name, y_name);
                       },
                       [=](const PlotFileContext& c) {
                           save_reference_plot(c, ys, x, 10, kind, x_name, y_name);
                       }};
    };
    Drawing transform{
        [](const GraphicsContext& c) { plot_transform_graphics(c, fit, y, 10, y_name); },
        [](const PlotFileContext& c) { save_transform_plot(c, fit, y, 10, y_name); }};
    return {
        {"lowess", fit_plot(fit_graphics_lowess), 10, {10}, {data_title, lowess_line}},
        {"isotone", fit_plot(fit_graphics_isotone), 10, {10}, {data_title}},
        {"two-phase", two_phase(0.5, 1.2), 10, {3}, {data_title}},
        {"two-phase-steep", two_phase(2e9, -3e9), 10, {3}, {data_title}},
        {"transform", transform, 10, {}, {"Transformed        Y     vs  Original        Y"}},
        {"equality", reference(y, reference_equality), 10, {2}, {data_title}},
        {"differences", reference(bias, reference_differences), 10, {2}, {data_title}},
        {"scatter", reference(y, reference_scatter), 10, {}, {data_title}},
        {"residuals", reference(bias, reference_residuals), 10, {2}, {data_title}},
    };
}

// Writes every case in both modes to a scratch directory: the SVG file, the
// raster of the same plot on the graphics screen, and what the file must hold.
void write_cases(const testing::ScratchDir& dir) {
    for (const Case& c : cases()) {
        for (GraphicsResolution r : {hires, cga}) {
            const bool high = r == hires;
            const std::string name = c.name + (high ? "-hires" : "-cga");
            RecordingDisplay display;
            FakeConsole console({"", ""});
            Screen screen(console);
            c.drawing.on_screen(GraphicsContext{display, screen, r});
            FileRun file(r);
            c.drawing.to_file(file.context);
            ASSERT_TRUE(file.disk.has("PLOT-1.SVG")) << name;
            const std::string frame = high ? "[56, 31, 583, 284]" : "[56, 16, 583, 164]";
            const std::string expected =
                "{\"width\": 640, \"height\": " + std::string(high ? "350" : "200") +
                ", \"frame\": " + frame + ", \"markers\": " + std::to_string(c.markers) +
                ", \"polylines\": " + json_list(c.polylines) +
                ", \"texts\": " + json_list(c.texts) + "}\n";
            testing::write_file(dir.path(name + ".svg"), file.disk.get("PLOT-1.SVG"));
            testing::write_file(dir.path(name + ".pbm"), pbm(display.shown));
            testing::write_file(dir.path(name + ".json"), expected);
        }
    }
}

// Runs tests/svg_check.py on the directory; its exit status and what it said.
int check_files(const testing::ScratchDir& dir, bool render, std::string& said) {
    const std::string command = "python3 '" TAVRIN_SOURCE_DIR "/tests/svg_check.py' " +
                                std::string(render ? "--render " : "") + "'" + dir.dir() + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) said.append(buffer, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SvgPlotsTest, FilesHoldTheFrameMarkersLinesAndTitles) {
    testing::ScratchDir dir;
    write_cases(dir);
    std::string said;
    EXPECT_EQ(check_files(dir, false, said), 0) << said;
}

TEST(SvgPlotsTest, RenderedLikeTheScreen) {
    testing::ScratchDir dir;
    write_cases(dir);
    std::string said;
    const int status = check_files(dir, true, said);
    if (status == 77) GTEST_SKIP() << said;
    EXPECT_EQ(status, 0) << said;
}

// ---------------------------------------------------------------- saving

TEST(SvgPlotsTest, SavedWithoutWindowWaitOrPause) {
    const double x[] = {1, 2, 3};
    const double y[] = {1, 3, 2};
    FileRun run(hires);
    save_fit_plot(run.context, y, y, x, 3, 0.5, x_name, y_name, 0, fit_graphics_lowess);
    save_two_phase_plot(run.context, y, x, 3, x_name, y_name, 0, 1, 0, 1, 2);
    EXPECT_EQ(run.console.reads(), 0);
    EXPECT_TRUE(run.disk.has("PLOT-1.SVG"));
    EXPECT_TRUE(run.disk.has("PLOT-2.SVG"));
    EXPECT_EQ(lines_of(run.console.screen()),
              (std::vector<std::string>{"Plot saved as PLOT-1.SVG", "Plot saved as PLOT-2.SVG"}));
}

TEST(SvgPlotsTest, EmptyRangesWriteNothing) {
    const double same[] = {3, 3, 3};
    const double rising[] = {1, 2, 3};
    FileRun run(hires);
    save_fit_plot(run.context, rising, rising, same, 3, 0.5, x_name, y_name, 0,
                  fit_graphics_isotone);
    save_reference_plot(run.context, same, rising, 3, reference_scatter, x_name, y_name);
    save_transform_plot(run.context, rising, same, 3, y_name);
    EXPECT_EQ(run.console.screen(), "");
    // The next plot that can be drawn is still the first file.
    save_transform_plot(run.context, rising, rising, 3, y_name);
    EXPECT_TRUE(run.disk.has("PLOT-1.SVG"));
}

TEST(SvgPlotsTest, FailedWriteLeavesNoFileAndUsesItsNumber) {
    const double x[] = {1, 2, 3};
    FileRun run(cga);
    run.disk.set_refuse_replace(true);
    save_transform_plot(run.context, x, x, 3, y_name);
    run.disk.set_refuse_replace(false);
    save_transform_plot(run.context, x, x, 3, y_name);
    EXPECT_FALSE(run.disk.has("PLOT-1.SVG"));
    EXPECT_TRUE(run.disk.has("PLOT-2.SVG"));
    EXPECT_EQ(lines_of(run.console.screen()),
              (std::vector<std::string>{"Plot could not be saved as PLOT-1.SVG.",
                                        "Plot saved as PLOT-2.SVG"}));
}

TEST(SvgPlotsTest, NothingWithoutAReportFile) {
    const double x[] = {1, 2, 3};
    FileRun run(hires);
    run.files.restart("");
    save_transform_plot(run.context, x, x, 3, y_name);
    EXPECT_FALSE(run.disk.has("PLOT-1.SVG"));
    EXPECT_FALSE(run.disk.has("-1.SVG"));
    EXPECT_EQ(run.console.screen(), "");
}

// ---------------------------------------------------------------- the surface

TEST(SvgSurfaceTest, TextIsEscapedAndPrintable) {
    SvgSurface svg({640, 350});
    svg.set_text_position(3, 5);
    svg.output_text("  a<b & c>d\x01  ");
    const std::string doc = svg.document();
    // Column 7, row 3: x = 6 cells of 8 pixels + 1, baseline 2 rows of 14 + 10.
    EXPECT_NE(doc.find("<text x=\"49\" y=\"38\""), std::string::npos) << doc;
    EXPECT_NE(doc.find(">a&lt;b &amp; c&gt;d?</text>"), std::string::npos) << doc;
}

TEST(SvgSurfaceTest, LinesAreCutCloseToTheirClipRegion) {
    SvgSurface svg({640, 200});
    svg.set_clip_region(57, 17, 582, 163);
    svg.move_to(0, 1 << 28);
    svg.line_to(300, 100);
    svg.line_to(640, -(1 << 28));
    const std::string doc = svg.document();
    const std::size_t at = doc.find("points=\"");
    ASSERT_NE(at, std::string::npos) << doc;
    const std::string points = doc.substr(at + 8, doc.find('"', at + 8) - at - 8);
    // Three vertices, the middle one as drawn, the ends within the margin.
    EXPECT_NE(points.find(" 300.5,100.5 "), std::string::npos) << points;
    int vertices = 0;
    for (std::size_t comma = points.find(','); comma != std::string::npos;
         comma = points.find(',', comma + 1)) {
        const double py = std::strtod(points.c_str() + comma + 1, nullptr);
        EXPECT_GE(py, 17 - 3);
        EXPECT_LE(py, 164 + 3);
        ++vertices;
    }
    EXPECT_EQ(vertices, 3);
    EXPECT_NE(doc.find("clip-path=\"url(#clip1)\""), std::string::npos);
    EXPECT_NE(
        doc.find("<clipPath id=\"clip1\"><rect x=\"57\" y=\"17\" width=\"526\" height=\"147\"/>"),
        std::string::npos)
        << doc;
}

}  // namespace
}  // namespace tavrin
