// PNG files through libpng: indexed (bit depth 4 or 8, with a palette) or RGB (8 bits a channel).
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/rgb_image.h"
#include "core/status.h"

namespace kvr {

struct PngPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  // Indexed: one palette index a byte, written at `bitDepth` (4 or 8) bits an index; else RGB,
  // 8 bits a channel, in the order red, green, blue.
  bool indexed = false;
  int bitDepth = 8;
  std::vector<Rgb> palette;  // indexed only: 1 to 256 colours
  // One pointer a row, top row first, each row at least as long as the width needs.
  std::vector<const uint8_t*> rows;
};

// Writes `picture` to `stream` with libpng's default compression and filters. On failure the
// message is libpng's.
Status WritePng(FILE* stream, const PngPicture& picture);

}  // namespace kvr
