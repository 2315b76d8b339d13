// Turning the data of a KVR image into the pixel rows of a Windows DIB, bottom-up. Plain logic on
// byte buffers; the exports supply the buffers.
#pragma once

#include <cstdint>

#include "kvr_picture.h"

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

// Writes the pixel rows, bottom row first, into `pixels`, BitmapStride × height bytes that are
// zero on entry; the bytes that pad a row stay zero. `data` holds PictureDataLength(info) bytes
// and no byte beyond them is read.
void ConvertRows(const ImageHeaderInfo& info, const uint8_t* data, uint8_t* pixels);
