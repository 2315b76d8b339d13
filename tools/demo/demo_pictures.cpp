/*
 * Draws sample pictures by formula and turns them into KVR bytes through libkvr. A drawing
 * function gets a zeroed picture from Blank, fills the palette if there is one, then sets the
 * pixels. A pixel holds an index when the palette has entries and a 15-bit colour word when it is
 * empty, and PictureBytes chooses its encoder by that alone. DemoPack and SeriesPicture choose
 * what is drawn, and PackBytes encodes a list of pictures and joins them into one pack. A libkvr
 * error ends the process.
 */
#include "demo_pictures.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "colour_word.h"

namespace demo {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgb {
  double red, green, blue;  // 0 to 1
};

// A colour word: 5 bits a channel, rounded to the nearest, blue high and red low.
uint16_t Word(Rgb colour) {
  // Clamping first keeps each level within 0 to 31, so the three fields cannot run into each
  // other. Halves round up: {1, 0.5, 0} gives levels 31, 16 and 0, and the word 16 * 32 + 31 =
  // 543.
  auto five = [](double v) {
    const long level = std::lround((v < 0 ? 0 : v > 1 ? 1 : v) * 31);
    return static_cast<uint16_t>(level);
  };
  return static_cast<uint16_t>((five(colour.blue) << 10) | (five(colour.green) << 5) | five(colour.red));
}

// t = 0 gives a and t = 1 gives b; t itself is not clamped.
Rgb Mix(Rgb a, Rgb b, double t) {
  return {a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t, a.blue + (b.blue - a.blue) * t};
}

// Hue 0 to 1 around the colour circle, at full saturation scaled by `saturation` and `value`.
Rgb Hue(double hue, double saturation, double value) {
  // Subtracting the floor wraps any hue, negative ones too: -0.25 becomes 0.75, so h is 4.5,
  // halfway through sector 4.
  const double h = (hue - std::floor(hue)) * 6;
  const double f = h - std::floor(h);
  const double p = value * (1 - saturation), q = value * (1 - saturation * f), t = value * (1 - saturation * (1 - f));
  // A tiny negative hue can round to a full 1 above, making h exactly 6; the remainder sends it
  // back to sector 0.
  switch (static_cast<int>(h) % 6) {
    case 0: return {value, t, p};
    case 1: return {q, value, p};
    case 2: return {p, value, t};
    case 3: return {p, q, value};
    case 4: return {t, p, value};
    default: return {value, p, q};
  }
}

// A picture of `variant` with a palette of `colours` words (none for direct colour), all zero.
Picture Blank(kvr_variant variant, uint32_t width, uint32_t height, size_t colours) {
  Picture picture;
  picture.variant = variant;
  picture.width = width;
  picture.height = height;
  picture.palette.assign(colours, 0);
  // Widening before the multiplication keeps the product from wrapping at 32 bits.
  picture.pixels.assign(size_t{width} * height, 0);
  return picture;
}

// Pixels lie row by row. Nothing checks the range, so x and y must be inside the picture.
uint16_t& At(Picture& picture, uint32_t x, uint32_t y) { return picture.pixels[size_t{y} * picture.width + x]; }

// An evening sky from deep blue to orange with a sun low on it: 240 sky colours and 16 for the sun.
Picture Sunset(kvr_variant variant, uint32_t width, uint32_t height) {
  Picture picture = Blank(variant, width, height, 256);
  const Rgb night{0.05, 0.05, 0.30}, dusk{0.60, 0.20, 0.45}, glow{1.00, 0.60, 0.15};
  for (int i = 0; i < 240; ++i) {
    const double t = i / 239.0;
    // Each part of t is stretched back to 0 to 1 for its own blend: entry 143 (t about 0.598)
    // still ends the night side, entry 144 (about 0.603) begins the glow side.
    picture.palette[i] = Word(t < 0.6 ? Mix(night, dusk, t / 0.6) : Mix(dusk, glow, (t - 0.6) / 0.4));
  }
  for (int i = 0; i < 16; ++i) picture.palette[240 + i] = Word(Mix({1, 1, 0.75}, {1, 0.75, 0.2}, i / 15.0));
  const double sunX = width * 0.65, sunY = height * 0.72, radius = height * 0.18;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const double d = std::hypot(x - sunX, y - sunY) / radius;
      // Inside the sun, d * 15 rounds to 0 to 15, which gives entries 240 to 255. Elsewhere the
      // row picks the sky entry, from 0 in the first row to 239 in the last; at height 200, row
      // 100 gets 120. The divisor means height must be at least 2.
      At(picture, x, y) = d < 1 ? static_cast<uint16_t>(240 + std::lround(d * 15))
                                : static_cast<uint16_t>(std::lround(239.0 * y / (height - 1)));
    }
  }
  return picture;
}

// Interference of waves over a rainbow palette.
Picture Plasma(kvr_variant variant, uint32_t width, uint32_t height) {
  Picture picture = Blank(variant, width, height, 256);
  // Dividing by 256 rather than 255 keeps the last entry from repeating the first, since hue 1 is
  // hue 0 again.
  for (int i = 0; i < 256; ++i) picture.palette[i] = Word(Hue(i / 256.0, 0.85, 0.95));
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // Both axes span 12 units whatever the size, so the pattern scales with the picture and (6,
      // 6) is its middle.
      const double u = x * 12.0 / width, v = y * 12.0 / height;
      const double s = std::sin(u) + std::sin(v * 0.7 + u * 0.4) + std::sin(std::hypot(u - 6, v - 6) * 1.3);
      // Three sines add up to between -3 and 3, which is mapped onto 0 to 255; a sum of 0 gives
      // 128.
      At(picture, x, y) = static_cast<uint16_t>(std::lround((s + 3) / 6 * 255));
    }
  }
  return picture;
}

// Every hue around the centre, white at the centre, on a dark ground.
Picture ColourWheel(uint32_t width, uint32_t height) {
  Picture picture = Blank(KVR_VARIANT_DC, width, height, 0);
  // The centre is the middle of the pixel coordinates, 127 for a width of 255. Both sides must be
  // at least 2, or the radius that divides below is zero.
  const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0, radius = std::fmin(cx, cy);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const double d = std::hypot(x - cx, y - cy) / radius;
      // The angle becomes a hue from 0 to 1, and Hue wraps the 1. At the centre the angle does not
      // matter, because saturation is 0 there.
      const double hue = std::atan2(y - cy, x - cx) / (2 * kPi) + 0.5;
      At(picture, x, y) = Word(d <= 1 ? Hue(hue, d, 1.0) : Rgb{0.12, 0.12, 0.14});
    }
  }
  return picture;
}

// Hue across, brightness down.
Picture HueRamp(uint32_t width, uint32_t height) {
  Picture picture = Blank(KVR_VARIANT_DC, width, height, 0);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      At(picture, x, y) = Word(Hue(static_cast<double>(x) / width, 1.0, 1.0 - 0.8 * y / height));
    }
  }
  return picture;
}

// 8-pixel squares in two colours of each row band, from a palette of 16.
Picture Checkerboard(kvr_variant variant, uint32_t width, uint32_t height) {
  Picture picture = Blank(variant, width, height, 16);
  for (int i = 0; i < 8; ++i) {
    picture.palette[2 * i] = Word(Hue(i / 8.0, 0.7, 0.95));
    picture.palette[2 * i + 1] = Word(Hue(i / 8.0, 0.9, 0.35));
  }
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t band = (y / 8) % 8;
      // Even entries are the light colour of a band and odd ones the dark, so the index stays
      // within 0 to 15. At x = 9, y = 17 the band is 2 and the square is odd, giving entry 5.
      At(picture, x, y) = static_cast<uint16_t>(2 * band + ((x / 8 + y / 8) % 2));
    }
  }
  return picture;
}

// Rings around a point off the centre, in 16 shades from dark to light and back.
Picture Rings(kvr_variant variant, uint32_t width, uint32_t height) {
  Picture picture = Blank(variant, width, height, 16);
  for (int i = 0; i < 16; ++i) picture.palette[i] = Word(Mix({0.05, 0.15, 0.10}, {0.70, 1.00, 0.80}, i / 15.0));
  const double cx = width * 0.4, cy = height * 0.45;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const double phase = std::fmod(std::hypot(x - cx, y - cy) / 6.0, 2.0);
      // Folding the second half of the phase back makes shades rise and fall without a jump, once
      // every 12 pixels. A distance of 9 has phase 1.5, folded to 0.5, and gets shade 8.
      At(picture, x, y) = static_cast<uint16_t>(std::lround((phase < 1 ? phase : 2 - phase) * 15));
    }
  }
  return picture;
}

// Red, green, blue and white: four pixels.
Picture FourPixels() {
  Picture picture = Blank(KVR_VARIANT_DC, 2, 2, 0);
  picture.pixels = {Word({1, 0, 0}), Word({0, 1, 0}), Word({0, 0, 1}), Word({1, 1, 1})};
  return picture;
}

}  // namespace

std::vector<NamedPicture> DemoPack() {
  return {
      {"sunset, 256 colours", Sunset(KVR_VARIANT_PP, 320, 200)},
      {"colour wheel, direct colour, odd width", ColourWheel(255, 255)},
      {"checkerboard, 16 colours, odd width", Checkerboard(KVR_VARIANT_pp, 101, 76)},
      {"plasma, 256 colours", Plasma(KVR_VARIANT_LONG8, 256, 192)},
      {"four pixels, direct colour", FourPixels()},
      {"rings, 16 colours", Rings(KVR_VARIANT_LONG4, 160, 120)},
      {"hue ramp, direct colour", HueRamp(300, 100)},
  };
}

Picture SeriesPicture(size_t index, uint32_t width, uint32_t height) {
  // The kinds repeat every five indexes, so index 7 is a checkerboard. Sizes must suit each kind:
  // both sides at least 2, and an even pixel count for the long 4-bit rings.
  switch (index % 5) {
    case 0: return Sunset(KVR_VARIANT_PP, width, height);
    case 1: return ColourWheel(width, height);
    case 2: return Checkerboard(KVR_VARIANT_pp, width, height);
    case 3: return Plasma(KVR_VARIANT_LONG8, width, height);
    default: return Rings(KVR_VARIANT_LONG4, width, height);
  }
}

namespace {

// libkvr's answer, which for the pictures drawn here is always KVR_OK.
void Expect(kvr_error error) {
  if (error != KVR_OK) {
    std::fprintf(stderr, "libkvr: %s\n", kvr_strerror(error));
    std::abort();
  }
}

// The 8-bit colour a reader shows for `word`, which the writer turns back into that word.
void Widen(uint16_t word, uint8_t* rgb) {
  const Rgb8 colour = WidenColourWord(word);
  rgb[0] = colour.red;
  rgb[1] = colour.green;
  rgb[2] = colour.blue;
}

}  // namespace

std::vector<uint8_t> PictureBytes(const Picture& picture) {
  const size_t pixels = picture.pixels.size();
  // This branch writes direct colour whatever picture.variant says.
  if (picture.palette.empty()) {
    std::vector<uint8_t> rgb(3 * pixels);
    for (size_t k = 0; k < pixels; ++k) Widen(picture.pixels[k], &rgb[3 * k]);
    const kvr_encode_options options = {KVR_VARIANT_DC, 0, 1, nullptr, nullptr};
    void* bytes = nullptr;
    size_t size = 0;
    Expect(kvr_encode(rgb.data(), picture.width, picture.height, KVR_FORMAT_RGB8, &options, &bytes, &size, nullptr));
    // The encoder allocated this buffer, so the bytes are copied out before kvr_free releases it.
    const std::vector<uint8_t> written(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + size);
    kvr_free(bytes);
    return written;
  }
  kvr_palette palette = {};
  palette.count = static_cast<uint32_t>(picture.palette.size());
  for (uint32_t k = 0; k < palette.count; ++k) Widen(picture.palette[k], palette.rgb[k]);
  // One byte a pixel, for 16-colour pictures as well.
  const std::vector<uint8_t> indexes(picture.pixels.begin(), picture.pixels.end());  // each below 256
  size_t size = 0;
  // Here the caller supplies the buffer, so its exact size is asked for first.
  Expect(kvr_picture_size(picture.variant, picture.width, picture.height, &size));
  std::vector<uint8_t> bytes(size);
  Expect(kvr_encode_indexed(indexes.data(), picture.width, picture.height, &palette, picture.variant, bytes.data(),
                            bytes.size()));
  return bytes;
}

std::vector<uint8_t> PackBytes(const std::vector<Picture>& pictures) {
  // Owns the bytes that `parts` points into, so it must stay alive and unchanged until the pack is
  // written.
  std::vector<std::vector<uint8_t>> written;
  std::vector<const void*> parts;
  std::vector<size_t> sizes;
  for (const Picture& picture : pictures) written.push_back(PictureBytes(picture));
  for (const std::vector<uint8_t>& bytes : written) {
    parts.push_back(bytes.data());
    sizes.push_back(bytes.size());
  }
  size_t size = 0;
  // With no buffer this call only reports the size needed; the second one, given the same parts,
  // fills the pack.
  Expect(kvr_pack_write(parts.data(), sizes.data(), parts.size(), nullptr, 0, &size));
  std::vector<uint8_t> pack(size);
  Expect(kvr_pack_write(parts.data(), sizes.data(), parts.size(), pack.data(), pack.size(), &size));
  return pack;
}

}  // namespace demo
