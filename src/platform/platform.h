// Everything the program needs from its host, in one bundle: the seam where
// tests put in-memory fakes.
#pragma once

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/graphics.h"

namespace tavrin {

struct Platform {
    Console& console;
    FileSystem& files;
    Clock& clock;
    GraphicsDisplay& display;
};

}  // namespace tavrin
