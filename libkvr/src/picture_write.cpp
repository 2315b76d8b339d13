#include "picture_write.h"

#include <cstring>

namespace libkvr {

void WriteIndexedPicture(PictureVariant variant, uint32_t width, uint32_t height, const uint16_t* palette,
                         uint32_t paletteCount, const uint8_t* indexes, uint8_t* out) {
  const VariantTraits& traits = TraitsOf(variant);
  uint8_t* at = out + WritePictureHeader(variant, width, height, out);
  for (uint32_t k = 0; k < traits.paletteEntries; ++k, at += 2) WriteBe16(at, k < paletteCount ? palette[k] : 0);
  const uint32_t pixels = width * height;
  if (traits.depth == 8) {
    std::memcpy(at, indexes, pixels);
    return;
  }
  // Pairs of pixels over the whole picture, not row by row; an odd last pixel has no byte.
  for (uint32_t k = 0; k + 1 < pixels; k += 2) *at++ = static_cast<uint8_t>((indexes[k] << 4) | indexes[k + 1]);
}

void WriteDirectPicture(uint32_t width, uint32_t height, const uint16_t* words, uint8_t* out) {
  uint8_t* at = out + WritePictureHeader(PictureVariant::Direct, width, height, out);
  for (uint32_t k = 0; k < width * height; ++k, at += 2) WriteBe16(at, words[k]);
}

}  // namespace libkvr
