#include "core/kvr_format.h"

namespace kvr {

namespace {

const VariantInfo kVariants[] = {
    {Variant::PP, "PP", 8, 6, 512},
    {Variant::DC, "DC", 24, 6, 0},
    {Variant::pp, "pp", 4, 6, 32},
    {Variant::Long8, "long8", 8, 16, 512},
    {Variant::Long4, "long4", 4, 16, 32},
};

// The two long signatures.
const uint8_t kLong8Signature[4] = {0x00, 0x01, 0x01, 0x00};
const uint8_t kLong4Signature[4] = {0x00, 0x00, 0x00, 0x10};

uint32_t Be16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }

void PutBe16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

void PutBe32(std::vector<uint8_t>& out, uint32_t value) {
  PutBe16(out, value >> 16);
  PutBe16(out, value & 0xFFFF);
}

bool Matches(const uint8_t* head, const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (head[i] != bytes[i]) return false;
  }
  return true;
}

}  // namespace

const VariantInfo& InfoOf(Variant variant) { return kVariants[static_cast<int>(variant)]; }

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
  const size_t at = InfoOf(variant).headerLength == 16 ? 4 : 2;
  *width = Be16(head + at);
  *height = Be16(head + at + 2);
}

uint64_t TotalLength(Variant variant, uint32_t width, uint32_t height) {
  const VariantInfo& info = InfoOf(variant);
  const uint64_t pixels = uint64_t{width} * height;
  const uint64_t pixelBytes = info.depth == 24 ? 2 * pixels : info.depth == 8 ? pixels : pixels / 2;
  return info.headerLength + info.paletteLength + pixelBytes;
}

std::vector<uint8_t> EncodeKvr(const KvrPicture& picture) {
  const VariantInfo& info = InfoOf(picture.variant);
  const uint32_t pixelCount = picture.width * picture.height;
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(TotalLength(picture.variant, picture.width, picture.height)));
  if (info.headerLength == 6) {
    out.push_back(static_cast<uint8_t>(info.name[0]));
    out.push_back(static_cast<uint8_t>(info.name[1]));
    PutBe16(out, picture.width);
    PutBe16(out, picture.height);
  } else {
    const uint8_t* signature = picture.variant == Variant::Long8 ? kLong8Signature : kLong4Signature;
    out.insert(out.end(), signature, signature + 4);
    PutBe16(out, picture.width);
    PutBe16(out, picture.height);
    PutBe32(out, info.headerLength + info.paletteLength);
    PutBe32(out, info.depth == 8 ? pixelCount : pixelCount / 2);
  }
  for (uint16_t word : picture.palette) PutBe16(out, word);
  if (info.depth == 24) {
    for (uint16_t word : picture.pixels) PutBe16(out, word);
  } else if (info.depth == 8) {
    for (uint16_t index : picture.pixels) out.push_back(static_cast<uint8_t>(index));
  } else {
    // Two indexes a byte, the left one high; a last odd pixel has no byte.
    for (uint32_t k = 0; k + 1 < pixelCount; k += 2) {
      out.push_back(static_cast<uint8_t>(((picture.pixels[k] & 0x0F) << 4) | (picture.pixels[k + 1] & 0x0F)));
    }
  }
  return out;
}

}  // namespace kvr
