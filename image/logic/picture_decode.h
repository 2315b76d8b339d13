// Turning the data of a KVR image into the pixel rows of a Windows DIB, bottom-up, and the
// reading of 4-bit pixel data that every conversion shares. Plain logic on byte buffers; the
// callers supply the buffers.
#pragma once

#include <cstdint>

#include "kvr_picture.h"

// Bytes in one row of the bitmap: depth × width bits, padded to whole 4-byte words.
inline uint32_t BitmapStride(int32_t depth, int32_t width) {
  return ((static_cast<uint32_t>(depth) * static_cast<uint32_t>(width) + 31) / 32) * 4;
}

// Bytes of the image after its header: the palette, then the pixel data.
inline uint32_t PictureDataLength(const ImageHeaderInfo& info) {
  return info.totalLength - info.headerLength;
}

// Bytes of the pixel data, after the palette.
inline uint32_t PixelDataBytes(const ImageHeaderInfo& info) {
  return PictureDataLength(info) - info.paletteLength;
}

// The 4-bit index of pixel `k` (counted over the whole picture, rows from the top) in 4-bit
// pixel data of `pixelBytes` bytes: the high half of byte k / 2 for an even k, the low half for
// an odd one. The data is one run over the picture, so with an odd width every other row starts
// in the middle of a byte; a pixel whose byte lies beyond the data (the last of an odd count)
// is 0.
inline uint8_t NibbleAt(const uint8_t* pixelData, uint32_t pixelBytes, uint32_t k) {
  const uint32_t byte = k / 2;
  if (byte >= pixelBytes) return 0;
  return static_cast<uint8_t>((k & 1) ? (pixelData[byte] & 0x0F) : (pixelData[byte] >> 4));
}

// Writes the pixel rows, bottom row first, into `pixels`, BitmapStride × height bytes that are
// zero on entry; the bytes that pad a row stay zero. `data` holds PictureDataLength(info) bytes
// and no byte beyond them is read.
void ConvertRows(const ImageHeaderInfo& info, const uint8_t* data, uint8_t* pixels);
