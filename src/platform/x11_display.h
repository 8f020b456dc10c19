// The plot raster in a window on an X display (Xlib).
#pragma once

#include <memory>

#include "platform/graphics.h"

namespace tavrin {

// Connects to the X display that DISPLAY names. Null when DISPLAY is unset,
// the server cannot be reached within a few seconds, or it refuses us.
std::unique_ptr<GraphicsDisplay> open_x11_display();

}  // namespace tavrin
