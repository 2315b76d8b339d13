/*
 * Draws synthetic pictures of six kinds, encodes them in a range of variants and writes the
 * results into pack files as input for benchmarks. DrawContent seeds a generator and picks the
 * painter; EncodedPictures calls it for each kind and variant and keeps the encoded bytes, which
 * WritePack then takes. An encoder or pack error ends the process, so a benchmark does not go on
 * with incomplete input.
 */
#include "convert_pictures.h"

#include <cmath>
#include <cstdlib>

#include "core/glyphs.h"
#include "encode/encoder.h"
#include "kvr_fixtures.h"

namespace bench {

// Indexed by the `kind` that DrawContent takes, so the order here must match its switch.
const char* const kContentNames[6] = {"photo", "flat", "antialiased", "text", "gradient", "noise"};

namespace {

// The right and bottom edges are exclusive and clipped to the image, so callers may pass a
// rectangle that hangs over: in a width of 100, x from 90 to 115 paints 90 to 99.
void Fill(kvr::RgbImage* image, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, const uint8_t colour[3]) {
  for (uint32_t y = y0; y < y1 && y < image->height; ++y) {
    for (uint32_t x = x0; x < x1 && x < image->width; ++x) {
      uint8_t* at = image->At(x, y);
      at[0] = colour[0];
      at[1] = colour[1];
      at[2] = colour[2];
    }
  }
}

// Rectangles of a few colours that no 15-bit colour word holds exactly.
kvr::RgbImage Flat(uint32_t width, uint32_t height, fixtures::Random& random) {
  kvr::RgbImage image(width, height, 201, 203, 207);
  for (int i = 0; i < 12; ++i) {
    // A braced list is evaluated left to right, so the order of the three draws is fixed.
    const uint8_t colour[3] = {static_cast<uint8_t>(random.Next()), static_cast<uint8_t>(random.Next()),
                               static_cast<uint8_t>(random.Next())};
    const uint32_t x = random.Next() % width, y = random.Next() % height;
    Fill(&image, x, y, x + width / 4, y + height / 4, colour);
  }
  return image;
}

// Discs with soft edges over a flat background: the shades a drawing program's antialiasing makes.
kvr::RgbImage Antialiased(uint32_t width, uint32_t height, fixtures::Random& random) {
  kvr::RgbImage image(width, height, 250, 248, 240);
  for (int i = 0; i < 10; ++i) {
    const double cx = random.Next() % width, cy = random.Next() % height, r = 20 + random.Next() % 90;
    const uint8_t colour[3] = {static_cast<uint8_t>(random.Next()), static_cast<uint8_t>(random.Next()),
                               static_cast<uint8_t>(random.Next())};
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        // Cover falls from 1 to 0 over one pixel across the rim: with r = 20, a pixel 19.5 from
        // the centre is fully painted, one at 20 is half blended and one at 20.5 is left alone.
        const double cover = r + 0.5 - std::hypot(x - cx, y - cy);
        if (cover <= 0) continue;
        const double a = cover >= 1 ? 1 : cover;
        uint8_t* at = image.At(x, y);
        for (int c = 0; c < 3; ++c) at[c] = static_cast<uint8_t>(std::lround(at[c] * (1 - a) + colour[c] * a));
      }
    }
  }
  return image;
}

// Lines of dark text on a light page, and a coloured heading band.
kvr::RgbImage Text(uint32_t width, uint32_t height, fixtures::Random& random) {
  kvr::RgbImage image(width, height, 255, 255, 250);
  const uint8_t band[3] = {40, 70, 140};
  const uint8_t ink[3] = {20, 20, 30};
  const uint8_t white[3] = {255, 255, 255};
  Fill(&image, 0, 0, width, 24, band);
  kvr::DrawText("KVR PICTURE " + std::to_string(random.Next() % 1000), 8, 8, white, &image);
  // The array's size includes the terminating zero, so the draw below takes one off to stay within
  // the 40 characters.
  const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789.-_ ";
  for (uint32_t y = 36; y + kvr::kGlyphHeight < height; y += 11) {
    std::string line;
    while (kvr::TextWidth(line) + 2 * kvr::kGlyphAdvance < width - 16) line += letters[random.Next() % (sizeof letters - 1)];
    kvr::DrawText(line, 8, y, ink, &image);
  }
  return image;
}

// Smooth ramps in all three channels.
kvr::RgbImage Gradient(uint32_t width, uint32_t height, fixtures::Random& random) {
  kvr::RgbImage image(width, height);
  const uint32_t turn = random.Next() % 256;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* at = image.At(x, y);
      at[0] = static_cast<uint8_t>(x * 255 / width);
      at[1] = static_cast<uint8_t>(y * 255 / height);
      // Blue wraps past 255: at 100 by 100 with a turn of 200, the last pixel gets 200 + 126 =
      // 326, stored as 70.
      at[2] = static_cast<uint8_t>(turn + (x + y) * 128 / (width + height));
    }
  }
  return image;
}

kvr::RgbImage Noise(uint32_t width, uint32_t height, fixtures::Random& random) {
  kvr::RgbImage image(width, height);
  for (uint8_t& value : image.rgb) value = static_cast<uint8_t>(random.Next() >> 8);
  return image;
}

}  // namespace

// Width and height must not be zero, since the painters divide by them. Any kind above 4 draws
// noise.
kvr::RgbImage DrawContent(size_t kind, uint32_t width, uint32_t height, uint32_t seed) {
  // Mixing in the kind gives each kind its own starting state for the same seed. Photos bypass
  // this generator and use the plain seed.
  fixtures::Random random{0x9E3779B9u ^ (seed * 2654435761u) ^ static_cast<uint32_t>(kind)};
  switch (kind) {
    case 0: {
      kvr::RgbImage image;
      image.width = width;
      image.height = height;
      image.rgb = fixtures::PhotoLikeRgb(width, height, seed);
      return image;
    }
    case 1: return Flat(width, height, random);
    case 2: return Antialiased(width, height, random);
    case 3: return Text(width, height, random);
    case 4: return Gradient(width, height, random);
    default: return Noise(width, height, random);
  }
}

std::vector<std::vector<uint8_t>> EncodedPictures(uint32_t width, uint32_t height) {
  std::vector<std::vector<uint8_t>> pictures;
  uint32_t seed = 1;
  for (size_t kind = 0; kind < 6; ++kind) {
    // Counts through the variants as integers, so their values must be consecutive.
    for (int variant = KVR_VARIANT_PP; variant <= KVR_VARIANT_LONG4; ++variant) {
      encoder::EncodeOptions options;
      options.variant = static_cast<kvr_variant>(variant);
      encoder::EncodedPicture picture;
      // The seed advances with every picture, so variants of one kind encode different drawings.
      if (!encoder::EncodePicture(DrawContent(kind, width, height, seed++), options, &picture).ok()) std::abort();
      pictures.push_back(std::move(picture.bytes));
    }
  }
  return pictures;
}

// A count above the number of pictures starts again from the first: with 30 pictures, entry 31
// repeats picture 1. The list may be empty only when the count is 0.
void WritePack(const std::string& path, const std::vector<std::vector<uint8_t>>& pictures, size_t count) {
  encoder::PackWriter pack;
  if (!pack.Open(path, true).ok()) std::abort();
  for (size_t i = 0; i < count; ++i) {
    const std::vector<uint8_t>& picture = pictures[i % pictures.size()];
    if (!pack.Add(picture.data(), picture.size()).ok()) std::abort();
  }
  if (!pack.Finish().ok()) std::abort();
}

}  // namespace bench
