// The graphics plots saved as figure files: what the files hold, read back
// by an independent XML parser and drawn by a real renderer
// (tests/svg_check.py), the window's picture of the same plot beside them;
// the saving itself: no window, no wait, the numbering, a failed write.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "plots/graphics_plots.h"
#include "plots/plot_test_support.h"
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
const std::string data_title = "Y: Y vs X: WEIGHT";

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

// ---------------------------------------------------------------- the figures

struct Line {
    std::string role;
    int vertices;
};

struct Label {
    std::string role;
    std::string text;
};

// A plot and what its figure must show, worked by hand (axis_ticks_test
// has the steps): the data, the window's ranges, the tick values of both
// axes, the titles and the lines; where the plot has them, the change point
// and the mean difference with the limits of agreement (mean, lower, upper)
// and the lines' labels.
struct Case {
    std::string name;
    Drawing drawing;
    std::vector<double> x, y;
    std::vector<double> window;  // x low, x high, y low, y high
    std::vector<std::string> x_ticks, y_ticks;
    std::string x_title, y_title;
    std::vector<std::string> titles;
    std::vector<Line> lines;
    std::vector<double> change_point = {};
    std::vector<double> limits = {};
    std::vector<Label> labels = {};
};

std::string json_string(const std::string& s) {
    return "\"" + s + "\"";
}

template <typename T, typename F>
std::string json_list(const std::vector<T>& items, F item) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + item(items[i]);
    return out + "]";
}

std::string json_number(double v) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

std::string json(const Case& c) {
    return "{\"x\": " + json_list(c.x, json_number) + ", \"y\": " + json_list(c.y, json_number) +
           ", \"window\": " + json_list(c.window, json_number) +
           ", \"x_ticks\": " + json_list(c.x_ticks, json_string) +
           ", \"y_ticks\": " + json_list(c.y_ticks, json_string) +
           ", \"x_title\": " + json_string(c.x_title) + ", \"y_title\": " + json_string(c.y_title) +
           ", \"titles\": " + json_list(c.titles, json_string) + ", \"lines\": " +
           json_list(c.lines,
                     [](const Line& l) {
                         return "[" + json_string(l.role) + ", " + std::to_string(l.vertices) + "]";
                     }) +
           ", \"change_point\": " + json_list(c.change_point, json_number) +
           ", \"limits\": " + json_list(c.limits, json_number) + ", \"labels\": " +
           json_list(c.labels,
                     [](const Label& l) {
                         return "[" + json_string(l.role) + ", " + json_string(l.text) + "]";
                     }) +
           "}\n";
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

std::vector<double> of(const double* v, int n) {
    return std::vector<double>(v, v + n);
}

std::vector<Case> cases() {
    // Ten points about a rising curve, x ascending.
    static const double x[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    static const double y[] = {2.0, 2.6, 2.2, 4.1, 5.5, 5.0, 6.8, 7.9, 7.1, 9.6};
    static const double fit[] = {2.1, 2.5, 3.0, 3.9, 4.8, 5.6, 6.5, 7.3, 8.2, 9.2};
    static const double bias[] = {0.3, -0.2, 0.5, 0.1, -0.4, 0.6, 0.2, -0.1, 0.4, 0.0};
    // Near 1E6 and near 1E-8; up to 4.5E12 against negative values.
    static double million[10], tiny[10], huge[10], negative[10];
    for (int i = 0; i < 10; ++i) {
        million[i] = 1000000 + 7 * i;
        tiny[i] = 4e-9 * ((i * 7) % 10);
        huge[i] = 5e11 * i;
        negative[i] = -2.1 - 0.52 * ((i * 3) % 10);
    }
    const std::string lowess_line = "LOWESS Robust fit (2 iterations) (f = .50)";
    auto fit_plot = [&](int kind) {
        return Drawing{[=](const GraphicsContext& c) {
                           plot_fit_graphics(c, y, fit, x, 10, 0.5, x_name, y_name, 2, kind);
                       },
                       [=](const PlotFileContext& c) {
                           save_fit_plot(c, y, fit, x, 10, 0.5, x_name, y_name, 2, kind);
                       }};
    };
    // The broken line y = 1 + 0.5 x up to x = 5, then 3.5 + 1.2 (x - 5);
    // and one so steep that both lines leave the plot just beside x = 5.
    auto two_phase = [&](double slope1, double slope2, TwoPhaseFit fit = TwoPhaseFit::two_phase) {
        double a1 = 3.5 - slope1 * 5, a2 = 3.5 - slope2 * 5;
        return Drawing{
            [=](const GraphicsContext& c) {
                plot_two_phase_graphics(c, y, x, 10, x_name, y_name, a1, slope1, a2, slope2, 5);
            },
            [=](const PlotFileContext& c) {
                save_two_phase_plot(c, y, x, 10, x_name, y_name, a1, slope1, a2, slope2, 5, fit);
            }};
    };
    auto reference = [&](const double* ys, const double* xs, int kind) {
        return Drawing{[=](const GraphicsContext& c) {
                           plot_reference_graphics(c, ys, xs, 10, kind, x_name, y_name);
                       },
                       [=](const PlotFileContext& c) {
                           save_reference_plot(c, ys, xs, 10, kind, x_name, y_name);
                       }};
    };
    auto transform = [&](const double* ys, const double* xs) {
        return Drawing{
            [=](const GraphicsContext& c) { plot_transform_graphics(c, ys, xs, 10, y_name); },
            [=](const PlotFileContext& c) { save_transform_plot(c, ys, xs, 10, y_name, 0.75); }};
    };
    const std::vector<std::string> to_ten = {"0", "2", "4", "6", "8", "10"};
    const std::vector<std::string> two_to_ten = {"2", "4", "6", "8", "10"};
    const std::vector<std::string> tenths = {"-0.4", "-0.2", "0", "0.2", "0.4", "0.6"};
    const std::vector<double> data_window = {1, 10, 2.0, 9.6};
    const std::vector<double> bias_window = {1, 10, -0.4, 0.6};
    const std::vector<std::string> transform_titles = {
        "ACE: optimal transformation, R\\u00b2 = 0.75", "Transformed Y vs Original Y"};
    auto titled = [&](const std::string& heading) {
        return std::vector<std::string>{heading, data_title};
    };
    // The differences about 0.14 (sum 1.4 over 10), and 10 more: the sum of
    // squared deviations is 0.924, so SD = sqrt(0.924 / 9) = 0.3204164 and
    // 1.96 SD = 0.6280161. Their figure's y range takes in the limits
    // 0.14 - 0.628 = -0.488 and 0.768, and 0 where it is near: ticks in
    // steps of 0.2 from -0.6 to 0.8; from 9.4 to 10.8 without 0 for the
    // differences about 10.14, whose window starts at 0.
    static double far[10];
    for (int i = 0; i < 10; ++i) far[i] = 10 + bias[i];
    const std::vector<std::string> limit_ticks = {"-0.6", "-0.4", "-0.2", "0",
                                                  "0.2",  "0.4",  "0.6",  "0.8"};
    const std::vector<double> bias_limits = {0.14, 0.14 - 0.6280161, 0.14 + 0.6280161};
    const std::vector<Line> limit_lines = {
        {"mean difference", 2}, {"upper limit of agreement", 2}, {"lower limit of agreement", 2}};
    const std::vector<Label> bias_labels = {
        {"mean difference", "mean 0.14"},
        {"upper limit of agreement", "mean + 1.96 SD = 0.768016"},
        {"lower limit of agreement", "mean - 1.96 SD = -0.488016"}};
    const std::vector<Label> far_labels = {
        {"mean difference", "mean 10.14"},
        {"upper limit of agreement", "mean + 1.96 SD = 10.768"},
        {"lower limit of agreement", "mean - 1.96 SD = 9.51198"}};
    const std::string at_five = "the change point WEIGHT = 5";
    const std::vector<Label> change_label = {{"change point", "change point 5"}};
    std::vector<Line> with_zero = {{"zero", 2}};
    with_zero.insert(with_zero.end(), limit_lines.begin(), limit_lines.end());
    // One case to a few lines: name, plot, data, window ranges, ticks,
    // axis titles, title lines, lines; change point, limits, labels.
    // clang-format off
    return {
        {"lowess", fit_plot(fit_graphics_lowess), of(x, 10), of(y, 10), data_window, to_ten,
         two_to_ten, "WEIGHT", "Y", titled("LOWESS, robust fit (2 iterations), f = 0.5"),
         {{"fit", 10}}},
        // Ten distinct fitted values: a riser and a tread after each point
        // but the last.
        {"isotone", fit_plot(fit_graphics_isotone), of(x, 10), of(y, 10), data_window, to_ten,
         two_to_ten, "WEIGHT", "Y", titled("ISOTONE: isotonic regression"), {{"fit", 19}}},
        // From the first x (1.5 at x = 1, cut at the foot of the plot) to
        // the change point and on to the last x, 10; the change point
        // upright from the foot of the y axis to its top.
        {"two-phase", two_phase(0.5, 1.2), of(x, 10), of(y, 10), data_window, to_ten, two_to_ten,
         "WEIGHT", "Y", titled("2PHASE: two lines meeting at " + at_five),
         {{"fit", 3}, {"change point", 2}}, {5}, {}, change_label},
        {"two-phase-steep", two_phase(2e9, -3e9), of(x, 10), of(y, 10), data_window, to_ten,
         two_to_ten, "WEIGHT", "Y", titled("2PHASE: two lines meeting at " + at_five),
         {{"fit", 3}, {"change point", 2}}, {5}, {}, change_label},
        // Level at 3.5 from x = 1 to 5, then rising to 9.5 at x = 10; and
        // rising from below the plot to 3.5 at 5, then level to x = 10.
        {"zero-left", two_phase(0, 1.2, TwoPhaseFit::zero_left), of(x, 10), of(y, 10),
         data_window, to_ten, two_to_ten, "WEIGHT", "Y", titled("ZERO L: slope 0 left of " + at_five),
         {{"fit", 3}, {"change point", 2}}, {5}, {}, change_label},
        {"zero-right", two_phase(0.8, 0, TwoPhaseFit::zero_right), of(x, 10), of(y, 10),
         data_window, to_ten, two_to_ten, "WEIGHT", "Y",
         titled("ZERO R: slope 0 right of " + at_five), {{"fit", 3}, {"change point", 2}}, {5},
         {}, change_label},
        {"transform", transform(fit, y), of(y, 10), of(fit, 10), {2.0, 9.6, 2.1, 9.2}, two_to_ten,
         two_to_ten, "Original Y", "Transformed Y", transform_titles, {}},
        {"equality", reference(y, x, reference_equality), of(x, 10), of(y, 10), {1, 10, 1, 10},
         to_ten, to_ten, "WEIGHT", "Y", titled("COMPARE: the line of equality"),
         {{"equality", 2}}},
        {"differences", reference(bias, x, reference_differences), of(x, 10), of(bias, 10),
         bias_window, to_ten, limit_ticks, "WEIGHT", "Y",
         titled("COMPARE: differences with the limits of agreement"), with_zero, {}, bias_limits,
         bias_labels},
        // The differences of A and B far from 0: no zero line in the file.
        {"agreement",
         Drawing{[=](const GraphicsContext& c) {
                     plot_reference_graphics(c, far, x, 10, reference_differences,
                                             "    MEAN    ", "DIFFERENCE  ");
                 },
                 [=](const PlotFileContext& c) {
                     save_differences_plot(c, far, x, 10, "  A         ", "B           ");
                 }},
         of(x, 10), of(far, 10), {1, 10, 0, 10.6}, to_ten,
         {"9.4", "9.6", "9.8", "10", "10.2", "10.4", "10.6", "10.8"}, "Mean of A and B",
         "Difference A - B", {"COMPARE: A - B, limits of agreement", "Y: DIFFERENCE vs X: MEAN"},
         limit_lines, {}, {10.14, 10.14 - 0.6280161, 10.14 + 0.6280161}, far_labels},
        {"scatter", reference(y, x, reference_scatter), of(x, 10), of(y, 10), data_window, to_ten,
         two_to_ten, "WEIGHT", "Y", titled("STRUCTURE: scatter plot"), {}},
        // The line y = 1 + 0.8 x over the data's x range, from (1, 1.8),
        // inside the plot's margin below the tick 2, to (10, 9).
        {"structural",
         Drawing{[=](const GraphicsContext& c) {
                     plot_reference_graphics(c, y, x, 10, reference_scatter, x_name, y_name);
                 },
                 [=](const PlotFileContext& c) {
                     save_structure_plot(c, y, x, 10, x_name, y_name, 1, 0.8);
                 }},
         of(x, 10), of(y, 10), data_window, to_ten, two_to_ten, "WEIGHT", "Y",
         titled("STRUCTURE: the structural relation"), {{"structural", 2}}},
        {"residuals", reference(bias, x, reference_residuals), of(x, 10), of(bias, 10),
         bias_window, to_ten, tenths, "WEIGHT", "Y",
         titled("STRUCTURE: residuals from the structural relation"), {{"zero", 2}}},
        {"million-tiny", transform(tiny, million), of(million, 10), of(tiny, 10),
         {1000000, 1000063, 0, 9 * 4e-9},
         {"1000000", "1000010", "1000020", "1000030", "1000040", "1000050", "1000060", "1000070"},
         {"0", "1E-8", "2E-8", "3E-8", "4E-8"}, "Original Y", "Transformed Y", transform_titles,
         {}},
        {"huge-negative", reference(negative, huge, reference_scatter), of(huge, 10),
         of(negative, 10), {0, 4.5e12, -2.1 - 0.52 * 9, -2.1},
         {"0", "1E12", "2E12", "3E12", "4E12", "5E12"}, {"-7", "-6", "-5", "-4", "-3", "-2"},
         "WEIGHT", "Y", titled("STRUCTURE: scatter plot"), {}},
    };
    // clang-format on
}

// Writes every case to a scratch directory: the figure file, the window's
// raster of the same plot, and what the file must hold.
void write_cases(const testing::ScratchDir& dir) {
    for (const Case& c : cases()) {
        RecordingDisplay display;
        FakeConsole console({"", ""});
        Screen screen(console);
        c.drawing.on_screen(GraphicsContext{display, screen, hires});
        FileRun file(hires);
        c.drawing.to_file(file.context);
        ASSERT_TRUE(file.disk.has("PLOT-1.SVG")) << c.name;
        testing::write_file(dir.path(c.name + ".svg"), file.disk.get("PLOT-1.SVG"));
        testing::write_file(dir.path(c.name + ".pbm"), pbm(display.shown));
        testing::write_file(dir.path(c.name + ".json"), json(c));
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

TEST(SvgPlotsTest, FiguresHoldAxesTicksTitlesPointsAndLines) {
    testing::ScratchDir dir;
    write_cases(dir);
    std::string said;
    EXPECT_EQ(check_files(dir, false, said), 0) << said;
}

TEST(SvgPlotsTest, FiguresRenderAndKeepTheWindowsPoints) {
    testing::ScratchDir dir;
    write_cases(dir);
    std::string said;
    const int status = check_files(dir, true, said);
    if (status == 77) GTEST_SKIP() << said;
    EXPECT_EQ(status, 0) << said;
}

// The figure does not depend on the GRAPHICS setting; the window does.
TEST(SvgPlotsTest, OneFigureForBothResolutions) {
    const double x[] = {1, 2, 3, 4};
    const double y[] = {1, 3, 2, 5};
    FileRun high(hires), low(cga);
    save_reference_plot(high.context, y, x, 4, reference_residuals, x_name, y_name);
    save_reference_plot(low.context, y, x, 4, reference_residuals, x_name, y_name);
    EXPECT_EQ(high.disk.get("PLOT-1.SVG"), low.disk.get("PLOT-1.SVG"));
}

// Names are text in the file: markup in them is escaped, other bytes shown
// as "?" as the window shows them.
TEST(SvgPlotsTest, NamesAreEscaped) {
    const double x[] = {1, 2, 3};
    FileRun run(hires);
    save_reference_plot(run.context, x, x, 3, reference_scatter, "A<B&C\x01    ", "  \"Q\"      ");
    const std::string doc = run.disk.get("PLOT-1.SVG");
    EXPECT_NE(doc.find(">A&lt;B&amp;C?</text>"), std::string::npos) << doc;
    EXPECT_NE(doc.find(">&quot;Q&quot;</text>"), std::string::npos) << doc;
}

// ---------------------------------------------------------------- saving

TEST(SvgPlotsTest, SavedWithoutWindowWaitOrPause) {
    const double x[] = {1, 2, 3};
    const double y[] = {1, 3, 2};
    FileRun run(hires);
    save_fit_plot(run.context, y, y, x, 3, 0.5, x_name, y_name, 0, fit_graphics_lowess);
    save_two_phase_plot(run.context, y, x, 3, x_name, y_name, 0, 1, 0, 1, 2,
                        TwoPhaseFit::two_phase);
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
    save_transform_plot(run.context, rising, same, 3, y_name, 0.75);
    EXPECT_EQ(run.console.screen(), "");
    // The next plot that can be drawn is still the first file.
    save_transform_plot(run.context, rising, rising, 3, y_name, 0.75);
    EXPECT_TRUE(run.disk.has("PLOT-1.SVG"));
}

TEST(SvgPlotsTest, FailedWriteLeavesNoFileAndUsesItsNumber) {
    const double x[] = {1, 2, 3};
    FileRun run(cga);
    run.disk.set_refuse_replace(true);
    save_transform_plot(run.context, x, x, 3, y_name, 0.75);
    run.disk.set_refuse_replace(false);
    save_transform_plot(run.context, x, x, 3, y_name, 0.75);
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
    save_transform_plot(run.context, x, x, 3, y_name, 0.75);
    EXPECT_FALSE(run.disk.has("PLOT-1.SVG"));
    EXPECT_FALSE(run.disk.has("-1.SVG"));
    EXPECT_EQ(run.console.screen(), "");
}

}  // namespace
}  // namespace tavrin
