// What libkvr reads of a file, and pictures libkvr writes: the answers the tests hold GIMP to.
#pragma once

#include <kvr.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gimp_session.h"
#include "kvr_fixtures.h"

namespace gimp_test {

struct Picture {
  kvr_picture_info info{};
  std::vector<uint8_t> rgb;      // red, green, blue, rows from the top
  std::vector<uint8_t> indexes;  // 4- and 8-bit pictures: one index a pixel
  std::vector<Rgb> palette;      // 4- and 8-bit pictures: 16 or 256 entries, widened
};

// The picture at the start of `bytes` (a test failure when libkvr refuses it).
Picture Decode(const fixtures::Bytes& bytes);
// Every entry of the pack in `bytes`, in order.
std::vector<Picture> DecodePack(const fixtures::Bytes& bytes);
// The pack's entries' variants, in order.
std::vector<kvr_variant> PackVariants(const fixtures::Bytes& bytes);

// kvr_encode of `rgb` (width × height, rows from the top).
fixtures::Bytes Encode(const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height, kvr_variant variant);
// kvr_encode_indexed of `indexes` into `palette`.
fixtures::Bytes EncodeIndexed(const std::vector<uint8_t>& indexes, uint32_t width, uint32_t height,
                              const std::vector<Rgb>& palette, kvr_variant variant);
// kvr_pack_write of `pictures`.
fixtures::Bytes WritePack(const std::vector<fixtures::Bytes>& pictures);

// GIMP's base types of an image.
constexpr int kRgbImage = 0;
constexpr int kIndexedImage = 2;

// The layer is of the picture's size and holds its pixels: its indexes when `indexed`, else
// its colours.
void ExpectLayerHolds(const LayerSeen& layer, const Picture& picture, bool indexed);

// The distinct colours among `rgb`.
std::vector<Rgb> DistinctColours(const std::vector<uint8_t>& rgb);

}  // namespace gimp_test
