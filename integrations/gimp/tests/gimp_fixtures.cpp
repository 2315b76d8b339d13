/*
 * Makes pixels and palette indexes from fixed seeds and encodes them as KVR pictures and a pack,
 * so that the tests know what each file holds. The pack borrows its palette from the first encoder
 * picture, which ties the two functions together.
 */
#include "gimp_fixtures.h"

#include "kvr_reads.h"

namespace gimp_test {

// Every colour appears only if there are at least `colours` pixels. With 7 × 5 pixels and 11
// colours, pixels 0 to 10 take colours 0 to 10 in turn and the other 24 are drawn at random.
std::vector<uint8_t> RgbOfColours(uint32_t width, uint32_t height, uint32_t colours, uint32_t seed) {
  fixtures::Random random{seed};
  std::vector<uint8_t> palette(size_t{colours} * 3);
  for (uint8_t& channel : palette) channel = static_cast<uint8_t>(random.Next());
  std::vector<uint8_t> rgb(size_t{width} * height * 3);
  for (size_t pixel = 0; pixel < size_t{width} * height; ++pixel) {
    // Every colour at least once, then at random.
    const size_t colour = pixel < colours ? pixel : random.Next() % colours;
    for (size_t c = 0; c < 3; ++c) rgb[pixel * 3 + c] = palette[colour * 3 + c];
  }
  return rgb;
}

std::vector<fixtures::NamedBytes> EncoderPictures() {
  struct Shape {
    const char* name;
    kvr_variant variant;
    uint32_t width, height, colours;
  };
  const Shape shapes[] = {
      {"encoded-pp-7x5", KVR_VARIANT_pp, 7, 5, 11},
      {"encoded-PP-33x9", KVR_VARIANT_PP, 33, 9, 200},
      {"encoded-DC-10x6", KVR_VARIANT_DC, 10, 6, 60},
      {"encoded-long4-8x6", KVR_VARIANT_LONG4, 8, 6, 16},
      {"encoded-long8-12x7", KVR_VARIANT_LONG8, 12, 7, 84},
  };
  std::vector<fixtures::NamedBytes> pictures;
  // Raised before each use, so the shapes get seeds 8 to 12; reordering them changes their pixels.
  uint32_t seed = 7;
  for (const Shape& shape : shapes) {
    const auto rgb = RgbOfColours(shape.width, shape.height, shape.colours, ++seed);
    pictures.push_back({shape.name, Encode(rgb, shape.width, shape.height, shape.variant)});
  }
  return pictures;
}

fixtures::Bytes SharedPalettePack() {
  // Entry 0 must stay a 4-bit picture: the indexes drawn below run from 0 to 15.
  const std::vector<Rgb> palette = Decode(EncoderPictures()[0].bytes).palette;
  fixtures::Random random{99};
  auto indexes = [&random](size_t count) {
    std::vector<uint8_t> out(count);
    for (uint8_t& index : out) index = static_cast<uint8_t>(random.Next() % 16);
    return out;
  };
  // The list is evaluated left to right, so the shared generator hands out the indexes in a fixed
  // order. Each count is width × height, as in 9 × 2 = 18.
  return WritePack({EncodeIndexed(indexes(15), 5, 3, palette, KVR_VARIANT_pp),
                    EncodeIndexed(indexes(16), 4, 4, palette, KVR_VARIANT_LONG4),
                    EncodeIndexed(indexes(18), 9, 2, palette, KVR_VARIANT_pp)});
}

}  // namespace gimp_test
