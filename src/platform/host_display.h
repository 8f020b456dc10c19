// The graphics display of the real host.
#pragma once

#include <memory>

#include "platform/graphics.h"

namespace tavrin {

// A window on the X display when one can be opened (X11 builds only),
// otherwise the display of a host without graphics. Never waits long: an
// unset or unreachable DISPLAY gives the latter within a few seconds.
std::unique_ptr<GraphicsDisplay> make_host_display();

}  // namespace tavrin
