// The drawing operations of the graphics plots, in the pixels and the text
// cells of a graphics mode. A plot is drawn once through them, onto the
// graphics screen's raster or into an SVG picture of the same size.
#pragma once

#include <string_view>

namespace tavrin {

// Pixel coordinates count from (0, 0) at the top left; text rows and columns
// count from 1 on a grid of 80 columns and 25 rows.
class DrawingSurface {
public:
    virtual ~DrawingSurface() = default;
    // The outline of the rectangle with corners (x1, y1) and (x2, y2), both
    // included.
    virtual void draw_rectangle_outline(int x1, int y1, int x2, int y2) = 0;
    // The outline of the ellipse inscribed in that rectangle.
    virtual void draw_ellipse_outline(int x1, int y1, int x2, int y2) = 0;
    virtual void move_to(int x, int y) = 0;
    // A straight line from the pen to (x, y), both ends included; the pen
    // moves there.
    virtual void line_to(int x, int y) = 0;
    // Later drawing is restricted to the rectangle with these corners.
    virtual void set_clip_region(int x1, int y1, int x2, int y2) = 0;
    virtual void set_text_position(int row, int column) = 0;
    // Writes text in character cells from the text cursor on, wrapping after
    // column 80.
    virtual void output_text(std::string_view text) = 0;
};

}  // namespace tavrin
