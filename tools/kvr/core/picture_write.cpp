/*
 * Builds whole KVR pictures in memory, with every number high byte first. StartPicture writes the
 * header and palette, and the two public writers append the pixel data behind them. The caller
 * supplies as many pixels as width × height, since the header's lengths come from the sides and
 * not from the data appended.
 */
#include "core/picture_write.h"

namespace kvr {

namespace {

void PutBe16(std::vector<uint8_t>& bytes, uint32_t value) {
  bytes.push_back(static_cast<uint8_t>(value >> 8));
  bytes.push_back(static_cast<uint8_t>(value));
}

void PutBe32(std::vector<uint8_t>& bytes, uint32_t value) {
  PutBe16(bytes, value >> 16);
  PutBe16(bytes, value & 0xFFFF);
}

// The header, and the palette for the indexed variants; the pixel data follows.
std::vector<uint8_t> StartPicture(Variant variant, uint32_t width, uint32_t height,
                                  const std::vector<uint16_t>& palette) {
  const VariantInfo& info = InfoOf(variant);
  const uint32_t length = static_cast<uint32_t>(TotalLength(variant, width, height));  // sides at most 2048
  // Palette entries take two bytes: a 16-byte header with 256 entries puts the pixels at 16 + 512
  // = 528.
  const uint32_t pixelOffset = info.headerLength + 2 * info.paletteEntries;
  std::vector<uint8_t> bytes;
  bytes.reserve(length);
  switch (variant) {
    case Variant::pp:
    case Variant::PP:
    case Variant::DC: bytes = {static_cast<uint8_t>(info.name[0]), static_cast<uint8_t>(info.name[1])}; break;
    case Variant::Long4: bytes = {0x00, 0x00, 0x00, 0x10}; break;
    case Variant::Long8: bytes = {0x00, 0x01, 0x01, 0x00}; break;
  }
  PutBe16(bytes, width);
  PutBe16(bytes, height);
  // The 4 signature bytes, two sides and these two numbers make up the 16 bytes.
  if (info.headerLength == 16) {
    PutBe32(bytes, pixelOffset);
    PutBe32(bytes, length - pixelOffset);
  }
  // Writes exactly paletteEntries words, filling up a short palette with zeros and dropping extra
  // colours, so that pixelOffset stays true.
  for (uint32_t k = 0; k < info.paletteEntries; ++k) PutBe16(bytes, k < palette.size() ? palette[k] : 0);
  return bytes;
}

}  // namespace

std::vector<uint8_t> WriteIndexedPicture(Variant variant, uint32_t width, uint32_t height,
                                         const std::vector<uint16_t>& palette,
                                         const std::vector<uint8_t>& indexes) {
  std::vector<uint8_t> bytes = StartPicture(variant, width, height, palette);
  if (InfoOf(variant).depth == 8) {
    bytes.insert(bytes.end(), indexes.begin(), indexes.end());
    return bytes;
  }
  // Pairs of pixels over the whole picture, not row by row; an odd last pixel has no byte.
  for (size_t k = 0; k + 1 < indexes.size(); k += 2) {
    // The left pixel takes the high four bits: indexes 3 and 10 give 0x3A. Indexes must be below
    // 16, or the right one spills into the left.
    bytes.push_back(static_cast<uint8_t>((indexes[k] << 4) | indexes[k + 1]));
  }
  return bytes;
}

std::vector<uint8_t> WriteDirectPicture(uint32_t width, uint32_t height, const std::vector<uint16_t>& words) {
  std::vector<uint8_t> bytes = StartPicture(Variant::DC, width, height, {});
  for (uint16_t word : words) PutBe16(bytes, word);
  return bytes;
}

}  // namespace kvr
