// What Meran itself makes of a picture, for the tests to compare the tool's files with: the
// native library loaded here with dlopen and handed the picture in memory.
#pragma once

#include <cstdint>

#include "kvr_fixtures.h"

namespace kvr_test {

struct Rgb {
  uint8_t red, green, blue;
  bool operator==(const Rgb& other) const {
    return red == other.red && green == other.green && blue == other.blue;
  }
};

// The two blocks of GetPicture, and the pixels read out of them the plain way.
struct MeranBitmap {
  fixtures::Bytes info;    // BITMAPINFOHEADER and 256 palette slots
  fixtures::Bytes pixels;  // rows bottom-up
  uint32_t width = 0;
  uint32_t height = 0;
  int depth = 0;
  size_t stride = 0;

  // Palette slot `index` (depths 4 and 8).
  Rgb Slot(uint32_t index) const;
  // The palette index of (x, y), y from the top (depths 4 and 8).
  uint32_t Index(uint32_t x, uint32_t y) const;
  // The colour of (x, y), y from the top, at any depth.
  Rgb Colour(uint32_t x, uint32_t y) const;
};

// GetPicture of `image` from memory; an image shorter than 16 bytes is handed over in a 16-byte
// block with zeros after it. Fails the test when Meran refuses.
MeranBitmap DecodeWithMeran(const fixtures::Bytes& image);

}  // namespace kvr_test
