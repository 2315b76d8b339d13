// What the encoder's tests share: pictures built in code, and the colours a reader must show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "encode/colour_word.h"
#include "core/rgb_image.h"
#include "kvr_fixtures.h"

namespace encode_test {

// A colour of three random channels.
inline kvr::Rgb RandomColour(fixtures::Random& random) {
  const uint32_t bits = random.Next();
  return kvr::Rgb{static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                      static_cast<uint8_t>(bits >> 16)};
}

inline kvr::Rgb PixelAt(const kvr::RgbImage& image, size_t k) {
  return kvr::Rgb{image.rgb[3 * k], image.rgb[3 * k + 1], image.rgb[3 * k + 2]};
}

// A picture of `width` × `height` whose colours map to at most `words` distinct colour words
// (all of them, when it has that many pixels). The colours are scattered over the picture and
// sit off the widened levels, so that the mapping has work to do; the last pixel's colour is
// used nowhere else, so that a 4-bit picture of an odd pixel count shows whether it was put at
// palette entry 0. `words` 0: every pixel a random colour.
kvr::RgbImage PictureOfWords(uint32_t width, uint32_t height, uint32_t words, uint32_t seed);

// The colour a reader shows for each pixel of `image` once encoded without loss: the widened
// colour of its nearest word.
std::vector<kvr::Rgb> MappedColours(const kvr::RgbImage& image);

std::string ShapeName(uint32_t width, uint32_t height);

}  // namespace encode_test
