// PNG files for the encoder's tests, written with libpng: any colour type, bit depth and
// transparency, from samples given as numbers.
#pragma once

#include <cstdint>
#include <vector>

#include "kvr_fixtures.h"

namespace png_fixture {

using fixtures::Bytes;

struct PaletteEntry {
  uint8_t red, green, blue;
  uint8_t alpha = 255;  // below 255 on any entry: the palette gets a tRNS chunk
};

struct PngPicture {
  uint32_t width = 1;
  uint32_t height = 1;
  int colourType = 0;  // PNG_COLOR_TYPE_*
  int bitDepth = 8;
  bool interlaced = false;
  // Channel values of every pixel in file order (grey; grey, alpha; red, green, blue; ...; or
  // the palette index), each below 2^bitDepth.
  std::vector<uint32_t> samples;
  std::vector<PaletteEntry> palette;  // palette pictures only
  // Grey and RGB pictures: a tRNS colour (1 or 3 values) that is fully transparent; empty for none.
  std::vector<uint32_t> transparentColour;
};

// The PNG file. Throws std::runtime_error if libpng refuses the picture.
Bytes WritePng(const PngPicture& picture);

// Samples per pixel of a colour type: 1 to 4.
int Channels(int colourType);

}  // namespace png_fixture
