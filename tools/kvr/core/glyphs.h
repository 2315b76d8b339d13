// A small bitmap font for the names under a contact sheet's thumbnails: 5 x 7 pixel glyphs of the
// digits, the letters (small ones drawn as capitals) and . - _, each 6 pixels apart. Any other
// character is drawn as a hollow box.
#pragma once

#include <cstdint>
#include <string>

#include "core/image_scale.h"

namespace kvr {

constexpr uint32_t kGlyphWidth = 5;
constexpr uint32_t kGlyphHeight = 7;
constexpr uint32_t kGlyphAdvance = 6;

// The width `text` takes: 6 pixels a character, less the gap after the last.
uint32_t TextWidth(const std::string& text);

// Draws `text` with its top left corner at (x, y) in the colour given; pixels that fall outside
// `image` are left out.
void DrawText(const std::string& text, uint32_t x, uint32_t y, const uint8_t colour[3], RgbImage* image);

}  // namespace kvr
