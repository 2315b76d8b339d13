// Procedurally drawn KVR pictures: the demonstration pack's, and pictures of any size for the
// throughput benchmark. Everything is computed here; no picture comes from outside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kvr.h"

namespace demo {

// A picture as drawn: palette words (16 or 256 for the indexed variants, none for direct colour)
// and one value a pixel, top row first: a palette index, or the colour word of direct colour.
struct Picture {
  kvr_variant variant = KVR_VARIANT_PP;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint16_t> palette;
  std::vector<uint16_t> pixels;
};

struct NamedPicture {
  const char* title;
  Picture picture;
};

// The pictures of the demonstration pack, in its order: every variant, odd widths, and a direct
// colour picture of 2 x 2 pixels (14 bytes, shorter than the 16 a plug-in reads from memory).
std::vector<NamedPicture> DemoPack();

// Picture `index` of a series that runs through the five variants with a drawing for each, at
// `width` x `height` (an even number of pixels).
Picture SeriesPicture(size_t index, uint32_t width, uint32_t height);

// The picture's bytes, written by libkvr.
std::vector<uint8_t> PictureBytes(const Picture& picture);

// The pack's bytes: the pictures back to back from the first byte, as libkvr writes a pack.
std::vector<uint8_t> PackBytes(const std::vector<Picture>& pictures);

}  // namespace demo
