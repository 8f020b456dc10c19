#include "platform/host_display.h"

namespace tavrin {

std::unique_ptr<GraphicsDisplay> make_host_display() {
    return std::make_unique<NoGraphicsDisplay>();
}

}  // namespace tavrin
