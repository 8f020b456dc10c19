// The host's graphics display (placeholder: none until the window lands).
#pragma once

#include <memory>

#include "platform/graphics.h"

namespace tavrin {

std::unique_ptr<GraphicsDisplay> make_host_display();

}  // namespace tavrin
