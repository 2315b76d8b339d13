#include "picture_decode.h"

#include <cstring>

#include "direct_colour.h"

namespace {

// Depth 4 with an odd width: every other row starts in the middle of a byte, so the DIB's rows
// are packed again, two indexes a byte.
void ConvertOddWidthNibbleRows(uint32_t width, uint32_t height, const uint8_t* pixelData,
                               uint32_t pixelBytes, uint32_t stride, uint8_t* pixels) {
  for (uint32_t row = 0; row < height; ++row) {
    const uint32_t sourceRow = height - 1 - row;
    const uint32_t first = sourceRow * width;  // at most 2048 × 2048: no wrap
    uint8_t* out = pixels + static_cast<size_t>(row) * stride;
    for (uint32_t x = 0; x < width; x += 2) {
      const uint8_t left = NibbleAt(pixelData, pixelBytes, first + x);
      const uint8_t right = (x + 1 < width) ? NibbleAt(pixelData, pixelBytes, first + x + 1) : 0;
      out[x / 2] = static_cast<uint8_t>((left << 4) | right);
    }
  }
}

void ConvertDirectRows(uint32_t width, uint32_t height, const uint8_t* pixelData, uint32_t stride,
                       uint8_t* pixels) {
  const size_t sourceRowBytes = 2 * static_cast<size_t>(width);
  const DirectRowPath path = SelectDirectRowPath(width, static_cast<size_t>(stride) * height);
  // The source is walked forwards, top row first, and the bitmap filled from its last row up:
  // reads stall on memory and forward reads are the ones the processor prefetches well.
  for (uint32_t sourceRow = 0; sourceRow < height; ++sourceRow) {
    path.expandRow(pixelData + sourceRow * sourceRowBytes,
                   pixels + static_cast<size_t>(height - 1 - sourceRow) * stride, width);
  }
  if (path.streaming) FinishStreamingRows();
}

// Depths 4 (even width) and 8: the rows are moved unchanged.
void CopyIndexedRows(uint32_t rowBytes, uint32_t height, const uint8_t* pixelData,
                     uint32_t stride, uint8_t* pixels) {
  for (uint32_t sourceRow = 0; sourceRow < height; ++sourceRow) {
    std::memcpy(pixels + static_cast<size_t>(height - 1 - sourceRow) * stride,
                pixelData + static_cast<size_t>(sourceRow) * rowBytes, rowBytes);
  }
}

}  // namespace

void ConvertRows(const ImageHeaderInfo& info, const uint8_t* data, uint8_t* pixels) {
  const uint32_t width = static_cast<uint32_t>(info.width);
  const uint32_t height = static_cast<uint32_t>(info.height);
  const uint32_t stride = BitmapStride(info.bitDepth, info.width);
  const uint8_t* pixelData = data + info.paletteLength;
  switch (info.bitDepth) {
    case 8:
      CopyIndexedRows(width, height, pixelData, stride, pixels);
      break;
    case 4:
      if (width % 2 == 0) {
        CopyIndexedRows(width / 2, height, pixelData, stride, pixels);
      } else {
        ConvertOddWidthNibbleRows(width, height, pixelData, PixelDataBytes(info), stride, pixels);
      }
      break;
    default:
      ConvertDirectRows(width, height, pixelData, stride, pixels);
      break;
  }
}
