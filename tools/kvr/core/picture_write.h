// Laying out the bytes of a KVR picture (the layout is described in kvr_format.h).
#pragma once

#include <cstdint>
#include <vector>

#include "core/kvr_format.h"

namespace kvr {

// An indexed picture of `variant` (one of the four 4- and 8-bit variants): `palette` has at most
// InfoOf(variant).paletteEntries words (the rest of the palette is written as word 0), `indexes`
// one entry per pixel, each below palette.size(). For a 4-bit picture of an odd pixel count the
// last index is not stored: the caller has made it 0. Sides are 1 to kMaxSide; a long 4-bit
// picture has an even number of pixels.
std::vector<uint8_t> WriteIndexedPicture(Variant variant, uint32_t width, uint32_t height,
                                         const std::vector<uint16_t>& palette,
                                         const std::vector<uint8_t>& indexes);

// A direct-colour picture: one colour word per pixel, top row first. Colour words hold blue in
// bits 10-14, green in 5-9, red in 0-4, and the flag in bit 15.
std::vector<uint8_t> WriteDirectPicture(uint32_t width, uint32_t height, const std::vector<uint16_t>& words);

}  // namespace kvr
