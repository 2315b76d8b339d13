/*
 * Turns a picture's data into unpadded rows from the top, as palette indexes or 8-bit colour
 * channels. ConvertRowsFromTop sends depth 24 to the direct-colour path, which widens each row
 * into a stack buffer and reorders it; other depths go through one index a byte and, unless
 * indexes are wanted, a palette widened beforehand. Both row buffers hold kMaxSide pixels, so the
 * width must not exceed that.
 */
#include "picture_rows.h"

#include <cstring>

#include "direct_colour.h"
#include "picture_decode.h"

namespace {

void PutColour(Rgb8 colour, RowForm form, uint8_t* out) {
  out[0] = colour.red;
  out[1] = colour.green;
  out[2] = colour.blue;
  if (form == RowForm::Rgba8) out[3] = 255;
}

// Direct colour: each row widened by the fastest row function into blue, green, red, then put
// in the form's order. Ordinary stores: the rows go to the caller, who reads them next.
void ConvertDirectRowsFromTop(uint32_t width, uint32_t height, const uint8_t* pixelData, RowForm form,
                              uint8_t* out) {
  // A size of 0 stays below the streaming threshold, so no FinishStreamingRows call is needed
  // after the last row.
  const DirectRowPath path = SelectDirectRowPath(width, 0);
  const uint32_t outBytes = BytesPerPixel(form);
  uint8_t bgr[3 * kMaxSide];
  for (uint32_t row = 0; row < height; ++row) {
    path.expandRow(pixelData + size_t{2} * width * row, bgr, width);
    uint8_t* rowOut = out + size_t{outBytes} * width * row;
    for (uint32_t x = 0; x < width; ++x) {
      // Swaps the outer channels: pixel 1 takes red from bgr[5], green from bgr[4], blue from
      // bgr[3].
      PutColour(Rgb8{bgr[3 * x + 2], bgr[3 * x + 1], bgr[3 * x]}, form, rowOut + outBytes * x);
    }
  }
}

}  // namespace

void WidenPalette(const ImageHeaderInfo& info, const uint8_t* data, Rgb8* palette) {
  for (uint32_t k = 0; k < info.paletteLength / 2; ++k) palette[k] = WidenColourWord(ReadBe16(data + 2 * k));
}

void ConvertRowsFromTop(const ImageHeaderInfo& info, const uint8_t* data, RowForm form, uint8_t* out) {
  const uint32_t width = static_cast<uint32_t>(info.width);
  const uint32_t height = static_cast<uint32_t>(info.height);
  const uint8_t* pixelData = data + info.paletteLength;
  if (info.bitDepth == 24) return ConvertDirectRowsFromTop(width, height, pixelData, form, out);

  // Left unset for Index8, which never reads it.
  Rgb8 palette[256];
  if (form != RowForm::Index8) WidenPalette(info, data, palette);
  const uint32_t pixelBytes = PixelDataBytes(info);
  const uint32_t outBytes = BytesPerPixel(form);
  uint8_t indexes[kMaxSide];
  for (uint32_t row = 0; row < height; ++row) {
    const uint8_t* rowIndexes = pixelData + size_t{width} * row;
    if (info.bitDepth == 4) {
      // Pixels are counted over the whole picture: at width 5, row 1 starts at pixel 5, the low
      // half of byte 2.
      for (uint32_t x = 0; x < width; ++x) indexes[x] = NibbleAt(pixelData, pixelBytes, row * width + x);
      rowIndexes = indexes;
    }
    uint8_t* rowOut = out + size_t{outBytes} * width * row;
    if (form == RowForm::Index8) {
      std::memcpy(rowOut, rowIndexes, width);
      continue;
    }
    for (uint32_t x = 0; x < width; ++x) PutColour(palette[rowIndexes[x]], form, rowOut + outBytes * x);
  }
}
