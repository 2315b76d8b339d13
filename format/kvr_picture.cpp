#include "kvr_picture.h"

const VariantTraits kVariants[kVariantCount] = {
    {PictureVariant::Short8, "PP", {'P', 'P', 0, 0}, 2, kShortHeaderLength, 8, 256},
    {PictureVariant::Direct, "DC", {'D', 'C', 0, 0}, 2, kShortHeaderLength, 24, 0},
    {PictureVariant::Short4, "pp", {'p', 'p', 0, 0}, 2, kShortHeaderLength, 4, 16},
    {PictureVariant::Long8, "long8", {0x00, 0x01, 0x01, 0x00}, 4, kLongHeaderLength, 8, 256},
    {PictureVariant::Long4, "long4", {0x00, 0x00, 0x00, 0x10}, 4, kLongHeaderLength, 4, 16},
};

namespace {

bool IsSideInRange(uint32_t side) { return side >= 1 && side <= kMaxSide; }

bool HasSignature(const uint8_t* bytes, const VariantTraits& traits) {
  for (uint32_t i = 0; i < traits.signatureLength; ++i) {
    if (bytes[i] != traits.signature[i]) return false;
  }
  return true;
}

uint32_t WidthOffset(const VariantTraits& traits) { return traits.headerLength == kShortHeaderLength ? 2 : 4; }

// The header test of one variant, field by field in the order of the format's table; the
// result is built in a local and written once, on success only.
int Recognize(const VariantTraits& traits, const uint8_t* bytes, uint32_t available,
              ImageHeaderInfo* headerInfo) {
  const uint32_t width = ReadBe16(bytes + WidthOffset(traits));
  const uint32_t height = ReadBe16(bytes + WidthOffset(traits) + 2);
  if (!IsSideInRange(width)) return 0;
  if (!IsSideInRange(height)) return 0;
  // Both sides are at most 2048, so every product below fits in 32 bits.
  const uint32_t pixelOffset = traits.headerLength + 2 * traits.paletteEntries;
  const uint32_t pixelLength = PixelDataLength(traits.depth, width, height);
  if (traits.headerLength == kLongHeaderLength) {
    if (ReadBe32(bytes + kLongOffsetField) != pixelOffset) return 0;
    const uint32_t storedLength = ReadBe32(bytes + kLongLengthField);
    if (traits.depth == 4) {
      // Intended 32-bit wrap: the stored length is doubled modulo 2^32 before the comparison,
      // so an odd pixel count never passes.
      if (static_cast<uint32_t>(storedLength * 2u) != width * height) return 0;
    } else if (storedLength != pixelLength) {
      return 0;
    }
  }
  const uint32_t totalLength = pixelOffset + pixelLength;
  if (available != 0 && totalLength > available) return 0;
  if (headerInfo != nullptr) {
    ImageHeaderInfo info;
    info.variant = traits.variant;
    info.width = static_cast<int32_t>(width);
    info.height = static_cast<int32_t>(height);
    info.bitDepth = traits.depth;
    info.headerLength = traits.headerLength;
    info.paletteLength = 2 * traits.paletteEntries;
    info.totalLength = totalLength;
    *headerInfo = info;
  }
  return 1;
}

}  // namespace

int RecognizeImageHeader(const uint8_t* bytes, uint32_t available, ImageHeaderInfo* headerInfo) {
  for (const VariantTraits& traits : kVariants) {
    if (HasSignature(bytes, traits)) return Recognize(traits, bytes, available, headerInfo);
  }
  return 0;
}

uint32_t WritePictureHeader(PictureVariant variant, uint32_t width, uint32_t height, uint8_t* out) {
  const VariantTraits& traits = TraitsOf(variant);
  for (uint32_t i = 0; i < traits.signatureLength; ++i) out[i] = traits.signature[i];
  WriteBe16(out + WidthOffset(traits), width);
  WriteBe16(out + WidthOffset(traits) + 2, height);
  if (traits.headerLength == kLongHeaderLength) {
    WriteBe32(out + kLongOffsetField, traits.headerLength + 2 * traits.paletteEntries);
    // long4's field is half the pixel count, which is even: the stored data length either way.
    WriteBe32(out + kLongLengthField, PixelDataLength(traits.depth, width, height));
  }
  return traits.headerLength;
}
