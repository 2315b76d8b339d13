// The info block Meran hands a host beside the pixels: a BITMAPINFOHEADER and 256 palette slots.
#pragma once

#include <cstdint>

#include "kvr_picture.h"

constexpr uint32_t kBitmapHeaderLength = 40;
constexpr uint32_t kPaletteSlots = 256;
constexpr uint32_t kInfoBlockLength = kBitmapHeaderLength + kPaletteSlots * 4;  // 1064

// Writes the bitmap header and the widened palette into `infoBlock`, kInfoBlockLength bytes
// that are zero on entry. `data` holds PictureDataLength(info) bytes.
void WriteBitmapInfo(const ImageHeaderInfo& info, const uint8_t* data, uint8_t* infoBlock);
