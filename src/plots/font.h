// TAVRIN's built-in bitmap font for text on the graphics screen: printable
// ASCII on a 5 x 7 dot matrix, with one more row below for descenders.
#pragma once

#include <array>
#include <cstdint>

namespace tavrin::font {

inline constexpr int glyph_width = 5;
inline constexpr int glyph_height = 8;

// The rows of a glyph from the top; bit 4 of a row is its leftmost dot.
using Glyph = std::array<std::uint8_t, glyph_height>;

// The glyph of `c`; characters outside printable ASCII show as "?".
const Glyph& glyph(char c);

}  // namespace tavrin::font
