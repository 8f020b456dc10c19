// The graphics display: the host's way of showing the plot raster to the
// user, when it has one. TAVRIN draws into the raster itself (plots/graphics.h);
// the display only shows the finished picture.
#pragma once

#include <cstdint>
#include <vector>

namespace tavrin {

// A 1-bit picture of width x height pixels, row by row from the top.
struct Raster {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // 0 or 1, width * height entries

    // True when (x, y) lies on the picture and is lit.
    bool lit(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height &&
               pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)] != 0;
    }
};

class GraphicsDisplay {
public:
    virtual ~GraphicsDisplay() = default;
    // True when a graphics screen can be shown on this host.
    virtual bool available() = 0;
    // Shows the raster (opening the picture the first time) or replaces the
    // picture shown, until hide(). Returns at once; it never waits for the user.
    virtual void show(const Raster& raster) = 0;
    // Takes the picture away; nothing happens when none is shown.
    virtual void hide() = 0;
};

// A host without a graphics screen.
class NoGraphicsDisplay final : public GraphicsDisplay {
public:
    bool available() override { return false; }
    void show(const Raster&) override {}
    void hide() override {}
};

}  // namespace tavrin
