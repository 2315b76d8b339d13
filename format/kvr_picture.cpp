#include "kvr_picture.h"

namespace {

const uint8_t kLong8Signature[4] = {0x00, 0x01, 0x01, 0x00};
const uint8_t kLong4Signature[4] = {0x00, 0x00, 0x00, 0x10};

bool IsSideInRange(uint32_t side) { return side >= 1 && side <= kMaxSide; }

bool HasSignature(const uint8_t* bytes, const uint8_t (&signature)[4]) {
  return bytes[0] == signature[0] && bytes[1] == signature[1] && bytes[2] == signature[2] &&
         bytes[3] == signature[3];
}

// The last two steps every variant shares: the length test and the single write.
int Accept(uint32_t width, uint32_t height, int16_t bitDepth, uint32_t headerLength,
           uint32_t paletteLength, uint32_t totalLength, uint32_t available,
           ImageHeaderInfo* headerInfo) {
  if (available != 0 && totalLength > available) return 0;
  if (headerInfo != nullptr) {
    ImageHeaderInfo info;
    info.width = static_cast<int32_t>(width);
    info.height = static_cast<int32_t>(height);
    info.bitDepth = bitDepth;
    info.headerLength = headerLength;
    info.paletteLength = paletteLength;
    info.totalLength = totalLength;
    *headerInfo = info;
  }
  return 1;
}

int RecognizeShort(const uint8_t* bytes, uint32_t available, ImageHeaderInfo* headerInfo) {
  const uint32_t width = ReadBe16(bytes + 2);
  const uint32_t height = ReadBe16(bytes + 4);
  if (!IsSideInRange(width)) return 0;
  if (!IsSideInRange(height)) return 0;
  // Both sides are at most 2048, so every product below fits in 32 bits.
  const uint32_t pixels = width * height;
  if (bytes[0] == 'P') {
    return Accept(width, height, 8, kShortHeaderLength, kPalette8Length,
                  pixels + kShortHeaderLength + kPalette8Length, available, headerInfo);
  }
  if (bytes[0] == 'D') {
    return Accept(width, height, 24, kShortHeaderLength, 0, 2 * pixels + kShortHeaderLength,
                  available, headerInfo);
  }
  // "pp": two pixels a byte; an odd pixel count drops its last half byte.
  return Accept(width, height, 4, kShortHeaderLength, kPalette4Length,
                pixels / 2 + kShortHeaderLength + kPalette4Length, available, headerInfo);
}

int RecognizeLong(const uint8_t* bytes, bool eightBit, uint32_t available,
                  ImageHeaderInfo* headerInfo) {
  const uint32_t width = ReadBe16(bytes + 4);
  const uint32_t height = ReadBe16(bytes + 6);
  if (!IsSideInRange(width)) return 0;
  if (!IsSideInRange(height)) return 0;
  const uint32_t pixelOffset = ReadBe32(bytes + 8);
  const uint32_t pixelLength = ReadBe32(bytes + 12);
  const uint32_t pixels = width * height;
  if (eightBit) {
    if (pixelOffset != kLong8PixelOffset) return 0;
    if (pixelLength != pixels) return 0;
    return Accept(width, height, 8, kLongHeaderLength, kPalette8Length,
                  pixels + kLong8PixelOffset, available, headerInfo);
  }
  if (pixelOffset != kLong4PixelOffset) return 0;
  // Intended 32-bit wrap: the stored length is doubled modulo 2^32 before the comparison, so an
  // odd pixel count never passes.
  if (static_cast<uint32_t>(pixelLength * 2u) != pixels) return 0;
  return Accept(width, height, 4, kLongHeaderLength, kPalette4Length,
                pixels / 2 + kLong4PixelOffset, available, headerInfo);
}

}  // namespace

int RecognizeImageHeader(const uint8_t* bytes, uint32_t available, ImageHeaderInfo* headerInfo) {
  const uint8_t b0 = bytes[0];
  const uint8_t b1 = bytes[1];
  if ((b0 == 'P' && b1 == 'P') || (b0 == 'D' && b1 == 'C') || (b0 == 'p' && b1 == 'p')) {
    return RecognizeShort(bytes, available, headerInfo);
  }
  if (HasSignature(bytes, kLong8Signature)) return RecognizeLong(bytes, true, available, headerInfo);
  if (HasSignature(bytes, kLong4Signature)) return RecognizeLong(bytes, false, available, headerInfo);
  return 0;
}
