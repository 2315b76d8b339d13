// Turning the data of a KVR image into a Windows DIB: the bitmap header with its palette, and the
// pixel rows bottom-up. Plain logic on byte buffers; the exports supply the buffers.
#pragma once

#include <cstdint>

#include "kvr_header.h"

constexpr uint32_t kBitmapHeaderLength = 40;
constexpr uint32_t kPaletteSlots = 256;
constexpr uint32_t kInfoBlockLength = kBitmapHeaderLength + kPaletteSlots * 4;  // 1064

struct Bgr {
  uint8_t blue;
  uint8_t green;
  uint8_t red;
};

// Widens a 15-bit colour word (bit 15 a flag, blue in bits 14-10, green 9-5, red 4-0) to three
// 8-bit channels. The flag raises every channel by 4.
inline Bgr ExpandColor15(uint32_t c) {
  const uint8_t raise = static_cast<uint8_t>((c >> 13) & 4);
  return Bgr{static_cast<uint8_t>((((c >> 10) & 31) << 3) | raise),
             static_cast<uint8_t>((((c >> 5) & 31) << 3) | raise),
             static_cast<uint8_t>(((c & 31) << 3) | raise)};
}

// Bytes in one row of the bitmap: depth × width bits, padded to whole 4-byte words.
inline uint32_t BitmapStride(int32_t depth, int32_t width) {
  return ((static_cast<uint32_t>(depth) * static_cast<uint32_t>(width) + 31) / 32) * 4;
}

// Bytes of the image after its header: the palette, then the pixel data.
inline uint32_t PictureDataLength(const ImageHeaderInfo& info) {
  return info.totalLength - info.headerLength;
}

// Writes the bitmap header and the widened palette into `infoBlock`, kInfoBlockLength bytes
// that are zero on entry. `data` holds PictureDataLength(info) bytes.
void WriteBitmapInfo(const ImageHeaderInfo& info, const uint8_t* data, uint8_t* infoBlock);

// Writes the pixel rows, bottom row first, into `pixels`, BitmapStride × height bytes that are
// zero on entry; the bytes that pad a row stay zero. `data` holds PictureDataLength(info) bytes
// and no byte beyond them is read.
void ConvertRows(const ImageHeaderInfo& info, const uint8_t* data, uint8_t* pixels);
