// Procedurally drawn KVR pictures: the demonstration pack's, and pictures of any size for the
// throughput benchmark. Everything is computed here; no picture comes from outside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/kvr_format.h"

namespace demo {

struct NamedPicture {
  const char* title;
  kvr::KvrPicture picture;
};

// The pictures of the demonstration pack, in its order: every variant, odd widths, and a direct
// colour picture of 2 x 2 pixels (14 bytes, shorter than the 16 a plug-in reads from memory).
std::vector<NamedPicture> DemoPack();

// Picture `index` of a series that runs through the five variants with a drawing for each, at
// `width` x `height` (an even number of pixels).
kvr::KvrPicture SeriesPicture(size_t index, uint32_t width, uint32_t height);

// The pack's bytes: the pictures back to back from the first byte.
std::vector<uint8_t> PackBytes(const std::vector<kvr::KvrPicture>& pictures);

}  // namespace demo
