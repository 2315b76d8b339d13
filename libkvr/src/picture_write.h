// Laying out the bytes of a KVR picture (format/kvr_picture.h) into a buffer of
// PictureLength(variant, width, height) bytes.
#pragma once

#include <cstdint>

#include "kvr_picture.h"

namespace libkvr {

// An indexed picture of `variant` (one of the four 4- and 8-bit variants): `palette` holds
// `paletteCount` words, at most the variant's entries (the rest of the palette is written as
// word 0); `indexes` one entry per pixel, each below `paletteCount`. For a 4-bit picture of an
// odd pixel count the last index is not stored. Precondition: sides 1 to kMaxSide, an even
// pixel count for long4.
void WriteIndexedPicture(PictureVariant variant, uint32_t width, uint32_t height, const uint16_t* palette,
                         uint32_t paletteCount, const uint8_t* indexes, uint8_t* out);

// A direct-colour picture: one colour word per pixel, top row first.
void WriteDirectPicture(uint32_t width, uint32_t height, const uint16_t* words, uint8_t* out);

}  // namespace libkvr
