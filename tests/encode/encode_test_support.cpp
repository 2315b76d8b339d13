#include "encode_test_support.h"

namespace encode_test {

kvr::RgbImage PictureOfWords(uint32_t width, uint32_t height, uint32_t words, uint32_t seed) {
  fixtures::Random random{seed * 2654435761u + 99u};
  kvr::RgbImage image;
  image.width = width;
  image.height = height;
  const size_t pixels = size_t{width} * height;
  // Distinct words, each turned into a colour up to 1 away from its widened colour on every
  // channel: still nearest to that word, since levels lie at least 4 apart.
  std::vector<kvr::Rgb> palette;
  std::vector<bool> taken(65536, false);
  while (palette.size() < words) {
    const uint16_t word = static_cast<uint16_t>(random.Next());
    if (taken[word]) continue;
    taken[word] = true;
    kvr::Rgb c = encoder::WidenColourWord(word);
    c.red = static_cast<uint8_t>(c.red + (c.red < 255 && random.Next() % 2 ? 1 : 0));
    c.green = static_cast<uint8_t>(c.green - (c.green > 0 && random.Next() % 2 ? 1 : 0));
    palette.push_back(c);
  }
  for (size_t k = 0; k < pixels; ++k) {
    kvr::Rgb c = words == 0 ? RandomColour(random) : palette[0];
    if (words > 1) {
      // All but the last colour over all but the last pixel, each at least once where there is
      // room, then scattered.
      const size_t others = words - 1;
      c = palette[k < others ? k : random.Next() % others];
      if (k + 1 == pixels) c = palette[others];
    }
    image.rgb.push_back(c.red);
    image.rgb.push_back(c.green);
    image.rgb.push_back(c.blue);
  }
  return image;
}

std::vector<kvr::Rgb> MappedColours(const kvr::RgbImage& image) {
  std::vector<kvr::Rgb> colours;
  for (size_t k = 0; k < size_t{image.width} * image.height; ++k) {
    colours.push_back(encoder::WidenColourWord(encoder::NearestColourWord(PixelAt(image, k))));
  }
  return colours;
}

std::string ShapeName(uint32_t width, uint32_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace encode_test
