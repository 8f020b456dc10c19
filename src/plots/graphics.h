// TAVRIN's drawing layer: an emulated PC display adapter that draws into one
// in-memory 1-bit raster, with the handful of operations the plots need, and
// the mapping of data to pixels that every graphics plot shares.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/graphics.h"
#include "plots/drawing_surface.h"

namespace tavrin {

// The GRAPHICS setting: the adapter's best mode, or the 640 x 200 mode.
enum class GraphicsResolution { hires, cga };

// The display adapters whose modes the mode choice knows. The host display
// is shown through an emulated VGA-class adapter on a colour monitor.
enum class AdapterKind {
    none,             // no display at all
    monochrome_text,  // a text-only adapter
    cga,
    ega,
    vga,
    mcga,
    olivetti_ega,  // EGA- or VGA-compatible Olivetti
    olivetti_cga,  // CGA-compatible Olivetti
    hercules,
};

enum class MonitorKind { colour, monochrome };

enum class VideoMode {
    default_text,         // the text screen the program started with
    cga_two_colour,       // 640 x 200
    ega_sixteen_colour,   // 640 x 350
    ega_monochrome,       // 640 x 350
    olivetti_640x400,     // 640 x 400
    hercules_monochrome,  // 720 x 348
};

struct ScreenSize {
    int width = 0;
    int height = 0;
};

// The pixel size of a mode; 0 x 0 for the text mode.
ScreenSize mode_size(VideoMode mode);

struct VideoConfig {
    AdapterKind adapter = AdapterKind::none;
    MonitorKind monitor = MonitorKind::colour;
    VideoMode mode = VideoMode::default_text;
    int width = 0;  // pixels of the current mode
    int height = 0;
    int text_rows = 25;
    int text_columns = 80;
};

// The emulated adapter and its screen. Every drawing operation draws in the
// one drawing colour, into the raster of the current mode, inside the clip
// region; in the text mode the raster is empty and drawing has no effect.
// Pixel coordinates count from (0, 0) at the top left; text rows and columns
// count from 1.
class GraphicsScreen final : public DrawingSurface {
public:
    static constexpr int text_columns = 80;

    explicit GraphicsScreen(GraphicsDisplay& display, AdapterKind adapter = AdapterKind::vga,
                            MonitorKind monitor = MonitorKind::colour);
    // Takes down a picture still shown.
    ~GraphicsScreen();
    GraphicsScreen(const GraphicsScreen&) = delete;
    GraphicsScreen& operator=(const GraphicsScreen&) = delete;

    // The adapter (none when the host has no display), the monitor, and the
    // current mode with its size.
    VideoConfig query_video_config();
    // Switches to `mode` with a cleared screen, the clip region on the whole
    // screen, the pen at (0, 0) and the text cursor at row 1, column 1. The
    // default mode returns to the text screen and takes the picture away.
    // False when the adapter cannot show the mode (nothing changes then).
    bool set_video_mode(VideoMode mode);
    // The number of text rows; only 25 is offered.
    bool set_text_rows(int rows);
    void clear_screen();
    void draw_rectangle_outline(int x1, int y1, int x2, int y2) override;
    void draw_ellipse_outline(int x1, int y1, int x2, int y2) override;
    void move_to(int x, int y) override;
    void line_to(int x, int y) override;
    void set_clip_region(int x1, int y1, int x2, int y2) override;
    void set_text_position(int row, int column) override;
    // Each character cell is drawn whole (its blank dots cleared).
    void output_text(std::string_view text) override;

    // Puts the picture drawn so far on the host display.
    void show();
    const Raster& raster() const { return raster_; }

private:
    void set_pixel(int x, int y, bool lit);
    void draw_line(long long x0, long long y0, long long x1, long long y1);
    void draw_char(int row, int column, char c);
    bool graphics_mode() const { return mode_ != VideoMode::default_text; }

    GraphicsDisplay& display_;
    AdapterKind adapter_;
    MonitorKind monitor_;
    VideoMode mode_ = VideoMode::default_text;
    Raster raster_;
    int clip_x1_ = 0, clip_y1_ = 0, clip_x2_ = -1, clip_y2_ = -1;
    int pen_x_ = 0, pen_y_ = 0;
    int text_row_ = 1, text_column_ = 1;
    int text_rows_ = 25;
    bool shown_ = false;
};

// How the bitmap font's glyphs stand in the character cells of a screen:
// a cell is width / 80 by height / rows pixels (8 x 14 in the 640 x 350
// mode, 8 x 8 in the 640 x 200 mode), the glyph in its middle, each dot
// scale_x by scale_y pixels (doubled in height where a cell has room).
struct TextCell {
    int width = 0;
    int height = 0;
    int scale_x = 1;
    int scale_y = 1;
    int offset_x = 0;  // of the glyph's first dot from the cell's corner
    int offset_y = 0;
};
TextCell text_cell(ScreenSize size, int rows);

// The graphics mode for an adapter, a monitor and the resolution setting;
// nothing for an adapter without a graphics mode.
std::optional<VideoMode> choose_graphics_mode(AdapterKind adapter, MonitorKind monitor,
                                              GraphicsResolution resolution);

// Switches to the graphics mode chosen for the adapter and the resolution
// setting, with 25 text rows. On success `size` receives the mode's width and
// height from the video configuration; false when the adapter has no suitable
// mode or a switch failed (`size` is then left as it was).
bool enter_graphics_mode(GraphicsScreen& graphics, GraphicsResolution resolution, ScreenSize& size);

// The size of the graphics mode that the graphics screen takes for the
// resolution setting on its emulated adapter (VGA-class, colour monitor):
// 640 x 350 for HIRES, 640 x 200 for CGA.
ScreenSize graphics_mode_size(GraphicsResolution resolution);

// The start-up probe: true when the host can show graphics. Leaves the
// display in its default text mode.
bool probe_graphics(GraphicsDisplay& display);

// The plot frame of a screen: left = trunc(W x 0.1), right = trunc(W x 0.9),
// top = trunc(H x 0.1), bottom = trunc(H x 0.8), and the spans
// (right - left) + 0.999999 and (bottom - top) + 0.999999.
struct PlotFrame {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    double xspan = 0.0;
    double yspan = 0.0;
};
PlotFrame plot_frame(ScreenSize size);

// trunc((value - vmin) / (vmax - vmin) x span + origin). Values far off the
// screen are held at +-2^30 pixels, which keeps a line's course across the
// screen exact.
int to_pixel(double value, double vmin, double vmax, double span, int origin);
// vmin + (pixel - origin) x (vmax - vmin) / span: the value a pixel stands for.
double from_pixel(int pixel, double vmin, double vmax, double span, int origin);

}  // namespace tavrin
