// Laying out the bytes of a KVR picture (the layout is described in picture_variant.h).
#pragma once

#include <cstdint>
#include <vector>

#include "encode/picture_variant.h"

namespace encoder {

// An indexed picture of `variant` (one of the four 4- and 8-bit kinds): `palette` has at most
// PaletteEntries(variant) words (the rest of the palette is written as word 0), `indexes` one
// entry per pixel, each below palette.size(). For a 4-bit picture of an odd pixel count the last
// index is not stored: the caller has made it 0. Sides are 1 to kMaxSide.
std::vector<uint8_t> WriteIndexedPicture(Variant variant, uint32_t width, uint32_t height,
                                         const std::vector<uint16_t>& palette,
                                         const std::vector<uint8_t>& indexes);

// A direct-colour picture: one colour word per pixel.
std::vector<uint8_t> WriteDirectPicture(uint32_t width, uint32_t height,
                                        const std::vector<uint16_t>& words);

}  // namespace encoder
