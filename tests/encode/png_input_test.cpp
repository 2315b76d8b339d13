// Reading PNG files: every colour type and bit depth to 8-bit RGB, transparency flattened onto
// black, and clear refusals.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <string>

#include "encode/png_input.h"
#include "png_fixture.h"

using encoder::DecodePng;
using kvr::RgbImage;
using png_fixture::Bytes;
using png_fixture::PaletteEntry;
using png_fixture::PngPicture;

namespace {

struct Decoded {
  kvr::Status status = kvr::Status::Ok();
  RgbImage image;
  bool translucent = false;
};

Decoded Decode(const Bytes& file) {
  Decoded out;
  out.image.width = 77;  // markers: written on success only
  out.translucent = true;
  out.status = DecodePng(file.data(), file.size(), &out.image, &out.translucent);
  return out;
}

// A channel value of `bits` bits on the 8-bit scale, rounded to nearest.
uint8_t To8(uint32_t value, int bits) {
  const double top = double((1u << bits) - 1);
  return static_cast<uint8_t>(std::lround(value * 255.0 / top));
}

// c over black with opacity a (both 8-bit), rounded to nearest (c × a / 255 never ends in .5).
uint8_t OverBlack(uint8_t c, uint8_t a) { return static_cast<uint8_t>(std::lround(c * a / 255.0)); }

// One row of a table: a picture, and the RGB and translucency it must decode to.
struct Case {
  std::string name;
  PngPicture picture;
  Bytes wantRgb;
  bool wantTranslucent;
};

// The RGB a reader must give for a grey, grey-alpha, RGB or RGBA picture's samples.
Bytes ExpectedRgb(const PngPicture& p) {
  const int channels = png_fixture::Channels(p.colourType);
  const bool hasAlpha = (p.colourType & PNG_COLOR_MASK_ALPHA) != 0;
  const int colourChannels = hasAlpha ? channels - 1 : channels;
  Bytes rgb;
  for (size_t k = 0; k < size_t{p.width} * p.height; ++k) {
    const uint32_t* s = &p.samples[k * channels];
    uint8_t alpha = hasAlpha ? To8(s[channels - 1], p.bitDepth) : 255;
    if (!p.transparentColour.empty()) {
      bool match = true;
      for (int c = 0; c < colourChannels; ++c) match = match && s[c] == p.transparentColour[c];
      if (match) alpha = 0;
    }
    for (int c = 0; c < 3; ++c) {
      const uint32_t sample = colourChannels == 1 ? s[0] : s[c];
      rgb.push_back(OverBlack(To8(sample, p.bitDepth), alpha));
    }
  }
  return rgb;
}

// Samples that visit the whole range of `bits`, including both ends, in a pattern that differs
// per channel so that swapped channels show.
std::vector<uint32_t> Ramp(size_t count, int bits, uint32_t step) {
  const uint32_t top = (1u << bits) - 1;
  std::vector<uint32_t> samples(count);
  for (size_t k = 0; k < count; ++k) samples[k] = static_cast<uint32_t>((k * step) % (top + 1));
  if (count > 0) samples[0] = top;
  if (count > 1) samples[count - 1] = 0;
  return samples;
}

Case SampleCase(const std::string& name, int colourType, int bitDepth, uint32_t width,
                uint32_t height, bool interlaced = false) {
  PngPicture p;
  p.width = width;
  p.height = height;
  p.colourType = colourType;
  p.bitDepth = bitDepth;
  p.interlaced = interlaced;
  const size_t count = size_t{width} * height * png_fixture::Channels(colourType);
  p.samples = Ramp(count, bitDepth, bitDepth == 16 ? 4099 : 7);
  if (bitDepth == 16) {
    // 16-bit values just below and just above the half-way point between two 8-bit levels:
    // rounding gives x and x + 1, where keeping the high byte would give x for both.
    p.samples[1 % count] = 10 * 257 + 128;
    p.samples[2 % count] = 10 * 257 + 129;
  }
  Case c{name, p, ExpectedRgb(p), false};
  const bool hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0;
  if (hasAlpha) {
    const int channels = png_fixture::Channels(colourType);
    for (size_t k = channels - 1; k < count; k += channels) {
      c.wantTranslucent = c.wantTranslucent || p.samples[k] != (1u << bitDepth) - 1;
    }
  }
  return c;
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (int bits : {1, 2, 4, 8, 16}) {
    cases.push_back(SampleCase("grey " + std::to_string(bits) + "-bit", PNG_COLOR_TYPE_GRAY, bits, 13, 5));
  }
  for (int bits : {8, 16}) {
    const std::string b = std::to_string(bits) + "-bit";
    cases.push_back(SampleCase("grey+alpha " + b, PNG_COLOR_TYPE_GRAY_ALPHA, bits, 9, 4));
    cases.push_back(SampleCase("RGB " + b, PNG_COLOR_TYPE_RGB, bits, 11, 3));
    cases.push_back(SampleCase("RGBA " + b, PNG_COLOR_TYPE_RGB_ALPHA, bits, 7, 6));
  }
  cases.push_back(SampleCase("RGB 8-bit interlaced", PNG_COLOR_TYPE_RGB, 8, 37, 29, true));
  cases.push_back(SampleCase("grey+alpha 8-bit interlaced", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 3, 17, true));

  // Opaque RGBA: translucency is about the pixels, not the colour type.
  Case opaque = SampleCase("RGBA 8-bit, all opaque", PNG_COLOR_TYPE_RGB_ALPHA, 8, 5, 2);
  for (size_t k = 3; k < opaque.picture.samples.size(); k += 4) opaque.picture.samples[k] = 255;
  opaque.wantRgb = ExpectedRgb(opaque.picture);
  opaque.wantTranslucent = false;
  cases.push_back(opaque);

  // A tRNS colour makes exactly the pixels of that colour transparent.
  Case greyKey = SampleCase("grey 8-bit with a tRNS grey", PNG_COLOR_TYPE_GRAY, 8, 13, 5);
  greyKey.picture.transparentColour = {greyKey.picture.samples[3]};
  greyKey.wantRgb = ExpectedRgb(greyKey.picture);
  greyKey.wantTranslucent = true;
  cases.push_back(greyKey);
  Case rgbKey = SampleCase("RGB 16-bit with a tRNS colour", PNG_COLOR_TYPE_RGB, 16, 11, 3);
  const auto& s = rgbKey.picture.samples;
  rgbKey.picture.transparentColour = {s[6], s[7], s[8]};
  rgbKey.wantRgb = ExpectedRgb(rgbKey.picture);
  rgbKey.wantTranslucent = true;
  cases.push_back(rgbKey);

  // Palettes of every depth, with and without per-entry transparency.
  for (int bits : {1, 2, 4, 8}) {
    for (bool withAlpha : {false, true}) {
      PngPicture p;
      p.width = 19;
      p.height = 3;
      p.colourType = PNG_COLOR_TYPE_PALETTE;
      p.bitDepth = bits;
      const uint32_t entries = 1u << bits;
      for (uint32_t k = 0; k < entries; ++k) {
        const uint8_t alpha = withAlpha ? static_cast<uint8_t>(255 - (k * 97) % 256) : 255;
        p.palette.push_back(PaletteEntry{static_cast<uint8_t>(k * 37 + 5),
                                         static_cast<uint8_t>(255 - k * 11),
                                         static_cast<uint8_t>(k * 73), alpha});
      }
      p.samples = Ramp(size_t{p.width} * p.height, bits, 5);
      Bytes rgb;
      bool translucent = false;
      for (uint32_t index : p.samples) {
        const PaletteEntry& e = p.palette[index];
        rgb.push_back(OverBlack(e.red, e.alpha));
        rgb.push_back(OverBlack(e.green, e.alpha));
        rgb.push_back(OverBlack(e.blue, e.alpha));
        translucent = translucent || e.alpha != 255;
      }
      cases.push_back(Case{"palette " + std::to_string(bits) + "-bit" + (withAlpha ? " with tRNS" : ""),
                           p, rgb, translucent});
    }
  }
  return cases;
}

TEST(PngInput, EveryColourTypeAndDepthBecomesRgb) {
  for (const Case& c : AllCases()) {
    const Decoded have = Decode(png_fixture::WritePng(c.picture));
    ASSERT_TRUE(have.status.ok()) << c.name << ": " << have.status.message();
    EXPECT_EQ(have.image.width, c.picture.width) << c.name;
    EXPECT_EQ(have.image.height, c.picture.height) << c.name;
    ASSERT_EQ(have.image.rgb.size(), c.wantRgb.size()) << c.name;
    for (size_t k = 0; k < c.wantRgb.size(); ++k) {
      ASSERT_EQ(int(have.image.rgb[k]), int(c.wantRgb[k]))
          << c.name << ": pixel " << k / 3 << " channel " << k % 3;
    }
    EXPECT_EQ(have.translucent, c.wantTranslucent) << c.name;
  }
}

// A small valid RGB picture to cut and spoil.
Bytes GoodPng(uint32_t width = 40, uint32_t height = 30) {
  PngPicture p;
  p.width = width;
  p.height = height;
  p.colourType = PNG_COLOR_TYPE_RGB;
  p.samples = Ramp(size_t{width} * height * 3, 8, 13);
  return png_fixture::WritePng(p);
}

TEST(PngInput, RefusesWhatIsNotAWholePng) {
  const Bytes good = GoodPng();
  ASSERT_GT(good.size(), 100u);
  const Bytes kvr = fixtures::MakeImage(fixtures::Variant::ShortPP, 4, 4);
  Bytes flipped = good;
  const std::string text(good.begin(), good.end());
  flipped.at(text.find("IDAT") + 6) ^= 0x55;  // inside the pixel data: its checksum no longer holds
  Bytes noEnd(good.begin(), good.end() - 12);  // IEND cut off
  Bytes badHeader = good;
  badHeader[30] ^= 0x01;  // IHDR's checksum
  struct Bad {
    std::string name;
    Bytes file;
    std::string want;
  };
  const Bad cases[] = {
      {"empty file", {}, "not a PNG file"},
      {"a KVR picture", kvr, "not a PNG file"},
      {"seven bytes of the signature", Bytes(good.begin(), good.begin() + 7), "not a PNG file"},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}, "not a PNG file"},
      {"the signature alone", Bytes(good.begin(), good.begin() + 8),
       "truncated PNG: the file ends inside the picture"},
      {"cut inside IHDR", Bytes(good.begin(), good.begin() + 20),
       "truncated PNG: the file ends inside the picture"},
      {"cut inside the pixels", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2)),
       "truncated PNG: the file ends inside the picture"},
      {"the end chunk missing", noEnd, "truncated PNG: the file ends inside the picture"},
      {"a damaged header", badHeader, "damaged PNG: IHDR: CRC error"},
      // libpng's words after the prefix depend on where in the compressed data the damage lies.
      {"damaged pixel data", flipped, "damaged PNG: IDAT: "},
  };
  for (const Bad& c : cases) {
    const Decoded have = Decode(c.file);
    ASSERT_FALSE(have.status.ok()) << c.name;
    const std::string& message = have.status.message();
    EXPECT_EQ(message.substr(0, c.want.back() == ' ' ? c.want.size() : std::string::npos), c.want)
        << c.name;
    EXPECT_EQ(have.image.width, 77u) << c.name << ": image written on failure";
    EXPECT_TRUE(have.translucent) << c.name << ": translucency written on failure";
  }
}

TEST(PngInput, RefusesSizesAKvrPictureCannotHave) {
  struct Size {
    uint32_t width, height;
    bool ok;
  };
  const Size sizes[] = {{2048, 1, true}, {1, 2048, true}, {2049, 1, false}, {1, 2049, false},
                        {5000, 3, false}};
  for (const Size& s : sizes) {
    const Bytes file = GoodPng(s.width, s.height);
    const Decoded have = Decode(file);
    const std::string name = std::to_string(s.width) + " x " + std::to_string(s.height);
    EXPECT_EQ(have.status.ok(), s.ok) << name << ": " << have.status.message();
    if (s.ok) continue;
    EXPECT_EQ(have.status.message(), std::to_string(s.width) + " × " + std::to_string(s.height) +
                                         " pixels: a KVR picture is 1 to 2048 pixels each way");
    // Refused from the header: the same answer with the pixels cut away.
    const Decoded cut = Decode(Bytes(file.begin(), file.begin() + static_cast<long>(file.size() / 2)));
    EXPECT_EQ(cut.status.message(), have.status.message()) << name << " cut short";
  }
}

}  // namespace
