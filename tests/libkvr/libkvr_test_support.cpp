/*
 * Builds repeatable test pictures and passes them through libkvr and back. A picture comes from a
 * seeded generator, Encode turns it into file bytes, and DecodedColours reads those bytes back as
 * colours, which a test can compare with what MappedColours computes without the encoder. Buffers
 * that libkvr allocates on either path go through Take, so callers hold only ordinary vectors.
 */
#include "libkvr_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace libkvr_test {

Rgb8 RandomColour(fixtures::Random& random) {
  // One draw supplies all three channels from its low 24 bits: 0x00112233 gives red 0x33, green
  // 0x22 and blue 0x11.
  const uint32_t bits = random.Next();
  return Rgb8{static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16)};
}

Pixels PictureOfWords(uint32_t width, uint32_t height, uint32_t words, uint32_t seed) {
  // The product wraps modulo 2^32, which is well defined for unsigned values; the same seed and
  // shape always give the same picture.
  fixtures::Random random{seed * 2654435761u + 99u};
  Pixels image;
  image.width = width;
  image.height = height;
  const size_t pixels = size_t{width} * height;
  // Distinct words, each turned into a colour up to 1 away from its widened colour on every
  // channel: still nearest to that word, since levels lie at least 4 apart.
  std::vector<Rgb8> palette;
  // Words already drawn are skipped, so `words` must not exceed 65536 or the loop would run out of
  // new ones and never end.
  std::vector<bool> taken(65536, false);
  while (palette.size() < words) {
    const uint16_t word = static_cast<uint16_t>(random.Next());
    if (taken[word]) continue;
    taken[word] = true;
    Rgb8 c = WidenColourWord(word);
    // Red only moves up and green only down, with 255 and 0 left alone because a step there would
    // wrap to the far end of the range. Blue stays on its level.
    c.red = static_cast<uint8_t>(c.red + (c.red < 255 && random.Next() % 2 ? 1 : 0));
    c.green = static_cast<uint8_t>(c.green - (c.green > 0 && random.Next() % 2 ? 1 : 0));
    palette.push_back(c);
  }
  for (size_t k = 0; k < pixels; ++k) {
    Rgb8 c = words == 0 ? RandomColour(random) : palette[0];
    if (words > 1) {
      // All but the last colour over all but the last pixel, each at least once where there is
      // room, then scattered.
      const size_t others = words - 1;
      // With 4 words and 9 pixels, pixels 0 to 2 take entries 0 to 2, pixels 3 to 7 pick among
      // those at random, and pixel 8 takes entry 3.
      c = palette[k < others ? k : random.Next() % others];
      if (k + 1 == pixels) c = palette[others];
    }
    image.rgb.push_back(c.red);
    image.rgb.push_back(c.green);
    image.rgb.push_back(c.blue);
  }
  return image;
}

std::vector<Rgb8> MappedColours(const Pixels& image) {
  std::vector<Rgb8> colours;
  for (size_t k = 0; k < size_t{image.width} * image.height; ++k) {
    colours.push_back(WidenColourWord(NearestColourWord(PixelAt(image, k))));
  }
  return colours;
}

std::string ShapeName(uint32_t width, uint32_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

Encoded Encode(const Pixels& image, kvr_variant variant, bool dither) {
  const kvr_encode_options options{variant, dither ? 1 : 0, 0, nullptr, nullptr};
  Encoded encoded;
  void* bytes = nullptr;
  size_t size = 0;
  encoded.error = kvr_encode(image.rgb.data(), image.width, image.height, KVR_FORMAT_RGB8, &options, &bytes,
                             &size, &encoded.result);
  // The buffer is taken only on success; otherwise `bytes` stays empty and the caller judges by
  // `error`.
  if (encoded.error == KVR_OK) encoded.bytes = Take(bytes, size);
  return encoded;
}

std::vector<Rgb8> DecodedColours(const Bytes& picture) {
  void* pixels = nullptr;
  size_t size = 0;
  const kvr_error error = kvr_decode_alloc(picture.data(), picture.size(), KVR_FORMAT_RGB8, &pixels, &size, nullptr,
                                           nullptr);
  if (error != KVR_OK) {
    // ASSERT macros need a function returning void, so the failure is recorded here and an empty
    // vector returned.
    ADD_FAILURE() << "kvr_decode_alloc: " << kvr_strerror(error);
    return {};
  }
  const Bytes rgb = Take(pixels, size);
  std::vector<Rgb8> colours;
  for (size_t k = 0; k + 2 < rgb.size(); k += 3) colours.push_back(Rgb8{rgb[k], rgb[k + 1], rgb[k + 2]});
  return colours;
}

Bytes Take(void* memory, size_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(memory);
  // The copy has to be finished before the buffer is released, and the caller must not use
  // `memory` afterwards.
  Bytes copy(bytes, bytes + size);
  kvr_free(memory);
  return copy;
}

std::string FileOf(const std::string& name, const Bytes& bytes) { return fixtures::ScratchFileWith(name, bytes); }

}  // namespace libkvr_test
