#include "desktop_fixtures.h"

#include <kvr.h>

#include <stdexcept>

namespace desktop {

using fixtures::Bytes;
using fixtures::Variant;

namespace {

std::string SizeName(uint32_t width, uint32_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

Bytes PackOf(const std::vector<Bytes>& pictures) {
  std::vector<const void*> data;
  std::vector<size_t> sizes;
  for (const Bytes& picture : pictures) {
    data.push_back(picture.data());
    sizes.push_back(picture.size());
  }
  size_t size = 0;
  if (kvr_pack_write(data.data(), sizes.data(), data.size(), nullptr, 0, &size) != KVR_OK) {
    throw std::runtime_error("kvr_pack_write cannot lay out the pack");
  }
  Bytes pack(size);
  if (kvr_pack_write(data.data(), sizes.data(), data.size(), pack.data(), pack.size(), &size) != KVR_OK) {
    throw std::runtime_error("kvr_pack_write cannot write the pack");
  }
  return pack;
}

}  // namespace

std::vector<Fixture> Fixtures() {
  std::vector<Fixture> all;
  // Every variant at its smallest, at odd widths, and long and thin; the largest for two. The
  // long 4-bit variant holds only even pixel counts.
  for (const Variant variant : fixtures::kAllVariants) {
    const bool evenOnly = variant == Variant::Long4;
    const std::vector<std::pair<uint32_t, uint32_t>> sizes = {
        {evenOnly ? 2u : 1u, 1u}, {5, evenOnly ? 2u : 3u}, {33, 7 + (evenOnly ? 1u : 0u)}, {2048, 1}, {1, 2048}};
    for (const auto& [width, height] : sizes) {
      all.push_back({std::string(fixtures::VariantName(variant)) + "-" + SizeName(width, height), Kind::Picture,
                     fixtures::MakeImage(variant, width, height, width * 7 + height)});
    }
  }
  for (const Variant variant : {Variant::ShortPP, Variant::ShortDC}) {
    all.push_back({std::string(fixtures::VariantName(variant)) + "-2048x2048", Kind::Picture,
                   fixtures::MakeImage(variant, 2048, 2048, 5)});
  }

  // A pack of every variant, of sizes that differ, so that each entry is told from the others.
  std::vector<Bytes> pictures;
  uint32_t side = 3;
  for (const Variant variant : fixtures::kAllVariants) {
    pictures.push_back(fixtures::MakeImage(variant, side + 1, side, side));
    side += 2;
  }
  const Bytes pack = PackOf(pictures);
  all.push_back({"pack-of-5", Kind::Pack, pack});
  // Cut inside its fourth picture: the three before it are shown.
  size_t cut = 0;
  for (size_t i = 0; i < 3; ++i) cut += pictures[i].size();
  all.push_back({"pack-cut-in-4th", Kind::Pack, Bytes(pack.begin(), pack.begin() + static_cast<long>(cut + 20))});

  // A picture with bytes after it that hold no other picture is still that picture.
  Bytes trailing = fixtures::MakeImage(Variant::ShortPP, 6, 4, 9);
  trailing.insert(trailing.end(), 40, 0xEE);
  all.push_back({"PP-6x4-then-bytes", Kind::Picture, trailing});

  const Bytes whole = fixtures::MakeImage(Variant::ShortDC, 20, 20, 3);
  all.push_back({"DC-20x20-cut", Kind::Unreadable, Bytes(whole.begin(), whole.begin() + 300)});
  const std::string text = "PPM files begin with P6; this one is text.\n";
  all.push_back({"text", Kind::Unreadable, Bytes(text.begin(), text.end())});
  return all;
}

}  // namespace desktop
