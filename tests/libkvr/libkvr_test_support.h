// What libkvr's tests share: pictures built in code and the colours a reader must show of them,
// libkvr's answers as bytes, and the samples of kvr_fixtures as files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "colour_word.h"
#include "kvr.h"
#include "kvr_fixtures.h"

namespace libkvr_test {

using fixtures::Bytes;

// 8-bit red, green and blue, 3 bytes a pixel, rows from the top.
struct Pixels {
  uint32_t width = 0;
  uint32_t height = 0;
  Bytes rgb;
};

// A colour of three random channels.
Rgb8 RandomColour(fixtures::Random& random);

inline Rgb8 PixelAt(const Pixels& image, size_t k) {
  return Rgb8{image.rgb[3 * k], image.rgb[3 * k + 1], image.rgb[3 * k + 2]};
}

// A picture of `width` × `height` whose colours map to at most `words` distinct colour words
// (all of them, when it has that many pixels). The colours are scattered over the picture and
// sit off the widened levels, so that the mapping has work to do; the last pixel's colour is
// used nowhere else, so that a 4-bit picture of an odd pixel count shows whether it was put at
// palette entry 0. `words` 0: every pixel a random colour.
Pixels PictureOfWords(uint32_t width, uint32_t height, uint32_t words, uint32_t seed);

// The colour a reader shows for each pixel of `image` once encoded without loss: the widened
// colour of its nearest word.
std::vector<Rgb8> MappedColours(const Pixels& image);

std::string ShapeName(uint32_t width, uint32_t height);

// kvr_encode of `image` as RGB8, and what it answered.
struct Encoded {
  kvr_error error = KVR_OK;
  kvr_encode_result result = {};
  Bytes bytes;  // the picture, on KVR_OK
};
Encoded Encode(const Pixels& image, kvr_variant variant, bool dither = false);

// kvr_decode_alloc of `picture` as RGB8: every pixel's colour, top row first; empty on failure,
// which is reported.
std::vector<Rgb8> DecodedColours(const Bytes& picture);

// The bytes of a buffer libkvr allocated, which is freed.
Bytes Take(void* memory, size_t size);

// Writes `bytes` to the scratch file `name` and returns its path.
std::string FileOf(const std::string& name, const Bytes& bytes);

}  // namespace libkvr_test
