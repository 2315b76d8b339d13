/*
 * Builds a picture front to back in one growing byte vector: StartPicture lays down the header and
 * any palette, then the two writers append the pixel data. Everything is appended, so the order of
 * the calls is the order of the bytes. The ranges of sides, palette and indexes are not checked
 * here; the caller has to keep them.
 */
#include "encode/picture_write.h"

namespace encoder {

namespace {

void PutBe16(std::vector<uint8_t>& bytes, uint32_t value) {
  bytes.push_back(static_cast<uint8_t>(value >> 8));
  bytes.push_back(static_cast<uint8_t>(value));
}

void PutBe32(std::vector<uint8_t>& bytes, uint32_t value) {
  PutBe16(bytes, value >> 16);
  PutBe16(bytes, value & 0xFFFF);
}

// The header, and the palette for the indexed kinds; the pixel data follows.
std::vector<uint8_t> StartPicture(Variant variant, uint32_t width, uint32_t height,
                                  const std::vector<uint16_t>& palette) {
  std::vector<uint8_t> bytes;
  bytes.reserve(PictureLength(variant, width, height));
  const uint32_t pixelOffset = HeaderLength(variant) + 2 * PaletteEntries(variant);
  const uint32_t pixelLength = PictureLength(variant, width, height) - pixelOffset;
  switch (variant) {
    case Variant::ShortFour: bytes = {'p', 'p'}; break;
    case Variant::ShortEight: bytes = {'P', 'P'}; break;
    case Variant::Direct: bytes = {'D', 'C'}; break;
    case Variant::LongFour: bytes = {0x00, 0x00, 0x00, 0x10}; break;
    case Variant::LongEight: bytes = {0x00, 0x01, 0x01, 0x00}; break;
    case Variant::Auto: break;
  }
  PutBe16(bytes, width);
  PutBe16(bytes, height);
  if (HeaderLength(variant) == 16) {
    PutBe32(bytes, pixelOffset);
    PutBe32(bytes, pixelLength);
  }
  // Runs over the kind's full palette, not just the words given, because the pixel data starts at
  // a fixed offset: 3 words for pp are followed by 13 zero words. Direct colour has 0 entries and
  // skips the loop.
  for (uint32_t k = 0; k < PaletteEntries(variant); ++k) {
    PutBe16(bytes, k < palette.size() ? palette[k] : 0);
  }
  return bytes;
}

}  // namespace

std::vector<uint8_t> WriteIndexedPicture(Variant variant, uint32_t width, uint32_t height,
                                         const std::vector<uint16_t>& palette,
                                         const std::vector<uint8_t>& indexes) {
  std::vector<uint8_t> bytes = StartPicture(variant, width, height, palette);
  if (VariantDepth(variant) == 8) {
    bytes.insert(bytes.end(), indexes.begin(), indexes.end());
    return bytes;
  }
  // Pairs of pixels over the whole picture, not row by row; an odd last pixel has no byte.
  for (size_t k = 0; k + 1 < indexes.size(); k += 2) {
    // The left pixel takes the high half: indexes 3 and 10 give 0x3A. Both must be below 16, or
    // the right one would spill into the left one's bits.
    bytes.push_back(static_cast<uint8_t>((indexes[k] << 4) | indexes[k + 1]));
  }
  return bytes;
}

std::vector<uint8_t> WriteDirectPicture(uint32_t width, uint32_t height,
                                        const std::vector<uint16_t>& words) {
  std::vector<uint8_t> bytes = StartPicture(Variant::Direct, width, height, {});
  for (uint16_t word : words) PutBe16(bytes, word);
  return bytes;
}

}  // namespace encoder
