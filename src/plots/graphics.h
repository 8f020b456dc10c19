// Graphics plots (placeholder until the drawing layer lands).
#pragma once

#include "platform/graphics.h"

namespace tavrin {

enum class GraphicsResolution { hires, cga };

inline bool probe_graphics(GraphicsDisplay& display) {
    return display.available();
}

}  // namespace tavrin
