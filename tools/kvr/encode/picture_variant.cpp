/*
 * Holds the layout of each kind of picture as numbers and uses them to judge whether a run of
 * bytes is exactly one whole picture. The numbers build on one another: the depth gives the
 * palette entries, and header, palette and pixel bytes add up to the total that CheckKvrPicture
 * compares with the length it was given. That check goes from the signature to the sides, then to
 * the long header's fields and last to the total, since each step relies on the one before.
 */
#include "encode/picture_variant.h"

#include <cstring>

#include "encode/rgb_image.h"

namespace encoder {

using kvr::Status;

namespace {

constexpr uint32_t kShortHeaderLength = 6;
constexpr uint32_t kLongHeaderLength = 16;
constexpr uint8_t kLongFourSignature[4] = {0x00, 0x00, 0x00, 0x10};
constexpr uint8_t kLongEightSignature[4] = {0x00, 0x01, 0x01, 0x00};

struct Named {
  Variant variant;
  const char* name;
};
// Both directions of naming read this table, so a variant without a row could be neither typed nor
// named.
constexpr Named kNames[] = {{Variant::Auto, "auto"},        {Variant::ShortFour, "pp"},
                            {Variant::ShortEight, "PP"},    {Variant::Direct, "DC"},
                            {Variant::LongFour, "long4"},   {Variant::LongEight, "long8"}};

uint32_t Be16(const uint8_t* bytes) { return (uint32_t{bytes[0]} << 8) | bytes[1]; }
uint32_t Be32(const uint8_t* bytes) { return (Be16(bytes) << 16) | Be16(bytes + 2); }

// The kind a picture's first bytes name, or Auto for none. Precondition: 4 bytes readable.
Variant VariantOfHeader(const uint8_t* bytes) {
  if (bytes[0] == 'p' && bytes[1] == 'p') return Variant::ShortFour;
  if (bytes[0] == 'P' && bytes[1] == 'P') return Variant::ShortEight;
  if (bytes[0] == 'D' && bytes[1] == 'C') return Variant::Direct;
  if (std::memcmp(bytes, kLongFourSignature, 4) == 0) return Variant::LongFour;
  if (std::memcmp(bytes, kLongEightSignature, 4) == 0) return Variant::LongEight;
  return Variant::Auto;
}

}  // namespace

bool ParseVariant(const std::string& text, Variant* variant) {
  for (const Named& named : kNames) {
    if (text == named.name) {
      *variant = named.variant;
      return true;
    }
  }
  return false;
}

const char* VariantName(Variant variant) {
  for (const Named& named : kNames) {
    if (named.variant == variant) return named.name;
  }
  return "?";
}

int VariantDepth(Variant variant) {
  switch (variant) {
    case Variant::ShortFour:
    case Variant::LongFour: return 4;
    case Variant::ShortEight:
    case Variant::LongEight: return 8;
    case Variant::Direct: return 24;
    case Variant::Auto: break;
  }
  return 0;
}

uint32_t PaletteEntries(Variant variant) {
  const int depth = VariantDepth(variant);
  return depth == 4 ? 16 : depth == 8 ? 256 : 0;
}

uint32_t HeaderLength(Variant variant) {
  return variant == Variant::LongFour || variant == Variant::LongEight ? kLongHeaderLength
                                                                        : kShortHeaderLength;
}

uint32_t PictureLength(Variant variant, uint32_t width, uint32_t height) {
  const uint32_t pixels = width * height;  // at most 2048 × 2048: no wrap
  const int depth = VariantDepth(variant);
  // Direct colour stores 2 bytes a pixel, though its depth is 24. The halving drops an odd last
  // pixel: pp at 3 × 3 takes 6 + 32 + 4 = 42 bytes.
  const uint32_t pixelBytes = depth == 4 ? pixels / 2 : depth == 8 ? pixels : 2 * pixels;
  return HeaderLength(variant) + 2 * PaletteEntries(variant) + pixelBytes;
}

Status CheckKvrPicture(const uint8_t* bytes, size_t length, PictureShape* shape) {
  // Six bytes cover the 4 that VariantOfHeader reads; a shorter input counts as Auto and is
  // refused below.
  const Variant variant = length >= kShortHeaderLength ? VariantOfHeader(bytes) : Variant::Auto;
  // A long signature with fewer than 16 bytes behind it ends here, before the reads that go up to
  // byte 15.
  if (variant == Variant::Auto || length < HeaderLength(variant)) {
    return Status::Fail("not a KVR picture");
  }
  const bool isLong = HeaderLength(variant) == kLongHeaderLength;
  const uint32_t width = Be16(bytes + (isLong ? 4 : 2));
  const uint32_t height = Be16(bytes + (isLong ? 6 : 4));
  // Both sides must be in range before PictureLength multiplies them in 32 bits.
  const Status size = CheckPictureSize(width, height);
  if (!size.ok()) return Status::Fail("not a KVR picture: its header says " + size.message());
  const uint32_t total = PictureLength(variant, width, height);
  if (isLong) {
    // A reader doubles the 4-bit length field in 32 bits, wrapping as it goes, and compares the
    // result with W × H; so does this check, so that it takes exactly the headers a reader takes.
    const uint32_t pixelOffset = HeaderLength(variant) + 2 * PaletteEntries(variant);
    const uint32_t pixelLength = Be32(bytes + 12);
    // For long4 at 4 × 4, the length fields 8 and 0x80000008 both double to 16 and pass. The total
    // comes from the sides, so this field does not set how many bytes are expected.
    const uint32_t pixels = variant == Variant::LongFour ? pixelLength * 2u : pixelLength;
    if (Be32(bytes + 8) != pixelOffset || pixels != width * height) {
      return Status::Fail("not a KVR picture: its long header's offset and length fields "
                             "do not match its size");
    }
  }
  if (length < total) {
    return Status::Fail("truncated KVR picture: " + std::to_string(length) + " bytes of " +
                           std::to_string(total));
  }
  if (length > total) {
    return Status::Fail("not a single KVR picture: the picture ends at byte " +
                           std::to_string(total) + " of " + std::to_string(length));
  }
  *shape = PictureShape{variant, width, height, total};
  return Status::Ok();
}

}  // namespace encoder
