// The graphics display: a window that shows the plot raster, when the host
// has one. The start-up probe asks whether it can be opened.
#pragma once

#include <cstdint>
#include <vector>

namespace tavrin {

// A 1-bit picture of width x height pixels, row by row from the top.
struct Raster {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // 0 or 1, width * height entries
};

class GraphicsDisplay {
  public:
    virtual ~GraphicsDisplay() = default;
    // True when a graphics screen exists (the start-up probe).
    virtual bool available() = 0;
    // Shows the raster until hide() is called.
    virtual void show(const Raster& raster) = 0;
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
