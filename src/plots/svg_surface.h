// A drawing surface that records a plot as an SVG picture of a graphics
// mode's size, for a file: black on white, lines one pixel wide through the
// centres of the pixels the screen would light, text in a monospace font in
// the character cells.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plots/drawing_surface.h"
#include "plots/graphics.h"

namespace tavrin {

class SvgSurface final : public DrawingSurface {
public:
    // A blank picture with the clip region on the whole of it, the pen at
    // (0, 0) and the text cursor at row 1, column 1.
    explicit SvgSurface(ScreenSize size);

    void draw_rectangle_outline(int x1, int y1, int x2, int y2) override;
    void draw_ellipse_outline(int x1, int y1, int x2, int y2) override;
    // Lines drawn from one move_to to the next form one polyline.
    void move_to(int x, int y) override;
    void line_to(int x, int y) override;
    void set_clip_region(int x1, int y1, int x2, int y2) override;
    void set_text_position(int row, int column) override;
    // One text element for each row the text reaches, without its leading
    // and trailing blanks.
    void output_text(std::string_view text) override;

    // The whole SVG document of what has been drawn.
    std::string document();

private:
    struct Point {
        double x = 0.0;
        double y = 0.0;
    };
    // Ends the polyline and gives the pixel centres of the corners of a
    // shape's box. A box without width or height is drawn as the line it
    // is, and false returned.
    bool start_shape(int x1, int y1, int x2, int y2, Point& top_left, Point& bottom_right);
    void end_polyline();
    void add_polyline(const std::vector<Point>& points);
    void add_text(int row, int column, std::string_view text);
    // The element's opening tag with the clip-path attribute when the clip
    // region does not cover the whole picture.
    void open_element(std::string_view name);

    ScreenSize size_;
    std::string defs_;  // the clip paths
    std::string body_;  // the drawing, in the order drawn
    int clip_x1_ = 0, clip_y1_ = 0, clip_x2_ = 0, clip_y2_ = 0;
    int clip_paths_ = 0;        // clip paths defined so far
    bool clip_defined_ = true;  // the current region needs no clip path, or has its own
    int pen_x_ = 0, pen_y_ = 0;
    std::vector<Point> polyline_;  // the lines drawn since the last move_to
    int text_row_ = 1, text_column_ = 1;
};

}  // namespace tavrin
