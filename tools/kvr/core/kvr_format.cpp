/*
 * Describes the five variants in one table and derives the rest from it. A header's leading bytes
 * select a variant, its table row says where the sides are stored and how long the whole picture
 * must be, and CheckKvrPicture compares that length with the bytes given. Sizes are limited before
 * lengths are narrowed to 32 bits, an order that keeps the arithmetic exact.
 */
#include "core/kvr_format.h"

namespace kvr {

namespace {

// Rows stand in the order of the Variant enumerators, because InfoOf uses the enumerator as the
// index; a variant added or moved in one must be added or moved in the other.
const VariantInfo kVariants[] = {
    {Variant::PP, "PP", 8, 6, 256},
    {Variant::DC, "DC", 24, 6, 0},
    {Variant::pp, "pp", 4, 6, 16},
    {Variant::Long8, "long8", 8, 16, 256},
    {Variant::Long4, "long4", 4, 16, 16},
};

// The two long signatures.
const uint8_t kLong8Signature[4] = {0x00, 0x01, 0x01, 0x00};
const uint8_t kLong4Signature[4] = {0x00, 0x00, 0x00, 0x10};

// Returns 32 bits so that Be32 can shift the upper half by 16 without losing it.
uint32_t Be16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }
uint32_t Be32(const uint8_t* p) { return (Be16(p) << 16) | Be16(p + 2); }

// Reads `count` bytes of both arrays; the caller checks first that `head` has that many.
bool Matches(const uint8_t* head, const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (head[i] != bytes[i]) return false;
  }
  return true;
}

}  // namespace

const VariantInfo& InfoOf(Variant variant) { return kVariants[static_cast<int>(variant)]; }

bool VariantNamed(const std::string& name, Variant* variant) {
  for (const VariantInfo& info : kVariants) {
    if (name == info.name) {
      *variant = info.variant;
      return true;
    }
  }
  return false;
}

// The sides come in as 64-bit numbers, so an oversized value is refused as it is instead of being
// narrowed into range first.
Status CheckPictureSize(uint64_t width, uint64_t height) {
  if (width >= 1 && width <= kMaxSide && height >= 1 && height <= kMaxSide) return Status::Ok();
  return Status::Fail(std::to_string(width) + " × " + std::to_string(height) + " pixels: a KVR picture is 1 to " +
                      std::to_string(kMaxSide) + " pixels each way");
}

// Two bytes settle a short variant, while a long one needs four. True therefore does not mean that
// the whole header is there; a caller that reads on must compare `available` with headerLength.
bool VariantOfHeader(const uint8_t* head, size_t available, Variant* variant) {
  if (available < 2) return false;
  const char a = static_cast<char>(head[0]), b = static_cast<char>(head[1]);
  Variant found;
  if (a == 'P' && b == 'P') {
    found = Variant::PP;
  } else if (a == 'D' && b == 'C') {
    found = Variant::DC;
  } else if (a == 'p' && b == 'p') {
    found = Variant::pp;
  } else if (available >= 4 && Matches(head, kLong8Signature, 4)) {
    found = Variant::Long8;
  } else if (available >= 4 && Matches(head, kLong4Signature, 4)) {
    found = Variant::Long4;
  } else {
    return false;
  }
  *variant = found;
  return true;
}

void SizeOfHeader(Variant variant, const uint8_t* head, uint32_t* width, uint32_t* height) {
  // The sides follow the signature directly: four bytes in a long header, two in a short one.
  const size_t at = InfoOf(variant).headerLength == 16 ? 4 : 2;
  *width = Be16(head + at);
  *height = Be16(head + at + 2);
}

uint64_t TotalLength(Variant variant, uint32_t width, uint32_t height) {
  const VariantInfo& info = InfoOf(variant);
  // Widened before multiplying, since two 32-bit sides can give a product beyond 32 bits.
  const uint64_t pixels = uint64_t{width} * height;
  // The halving drops an odd pixel: a 3 × 3 "pp" picture has 9 / 2 = 4 pixel bytes, and 6 + 32 + 4
  // = 42 in all.
  const uint64_t pixelBytes = info.depth == 24 ? 2 * pixels : info.depth == 8 ? pixels : pixels / 2;
  return info.headerLength + 2 * info.paletteEntries + pixelBytes;
}

// Takes the maximum over the table, so it follows a changed row or limit. Today "DC" wins with 6 +
// 2 × 2048 × 2048 = 8388614 bytes.
uint64_t LargestPictureLength() {
  uint64_t longest = 0;
  for (const VariantInfo& info : kVariants) {
    const uint64_t length = TotalLength(info.variant, kMaxSide, kMaxSide);
    if (length > longest) longest = length;
  }
  return longest;
}

Status CheckKvrPicture(const uint8_t* bytes, size_t length, PictureShape* shape) {
  Variant variant;
  // The length test comes second because it needs the variant; it keeps the field reads below
  // inside `bytes`.
  if (!VariantOfHeader(bytes, length, &variant) || length < InfoOf(variant).headerLength) {
    return Status::Fail("not a KVR picture");
  }
  const VariantInfo& info = InfoOf(variant);
  uint32_t width = 0, height = 0;
  SizeOfHeader(variant, bytes, &width, &height);
  const Status size = CheckPictureSize(width, height);
  if (!size.ok()) return Status::Fail("not a KVR picture: its header says " + size.message());
  const uint32_t total = static_cast<uint32_t>(TotalLength(variant, width, height));  // at most 8 MiB and 16
  if (info.headerLength == 16) {
    // A reader doubles the 4-bit length field in 32 bits, wrapping as it goes, and compares the
    // result with W × H; so does this check, so that it takes exactly the headers a reader takes.
    const uint32_t pixelOffset = info.headerLength + 2 * info.paletteEntries;
    const uint32_t pixelLength = Be32(bytes + 12);
    const uint32_t pixels = info.depth == 4 ? pixelLength * 2u : pixelLength;
    // The product fits 32 bits because both sides have passed the size check: at most 2048 × 2048
    // = 4194304.
    if (Be32(bytes + 8) != pixelOffset || pixels != width * height) {
      return Status::Fail("not a KVR picture: its long header's offset and length fields do not match its size");
    }
  }
  // For the 42-byte picture of 3 × 3 "pp", 41 bytes are truncated and 43 are more than a single
  // picture.
  if (length < total) {
    return Status::Fail("truncated KVR picture: " + std::to_string(length) + " bytes of " + std::to_string(total));
  }
  if (length > total) {
    return Status::Fail("not a single KVR picture: the picture ends at byte " + std::to_string(total) + " of " +
                        std::to_string(length));
  }
  *shape = PictureShape{variant, width, height, total};
  return Status::Ok();
}

}  // namespace kvr
