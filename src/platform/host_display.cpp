/*
 * Chooses the host's graphics display: an X11 window when built with X11 and one opens, otherwise
 * one without graphics.
 */
#include "platform/host_display.h"

#ifdef TAVRIN_HAVE_X11
#include "platform/x11_display.h"
#endif

namespace tavrin {

std::unique_ptr<GraphicsDisplay> make_host_display() {
#ifdef TAVRIN_HAVE_X11
    if (std::unique_ptr<GraphicsDisplay> x11 = open_x11_display()) return x11;
#endif
    return std::make_unique<NoGraphicsDisplay>();
}

}  // namespace tavrin
