// kvr_encode's quantisation, on pictures of more colour words than the palette holds: without
// dithering it shows what the earlier two-run quantisation showed; with dithering, flat areas
// whose colour has no exact word stay one colour, and photograph-like pictures keep their PSNR.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>

#include "libkvr_test_support.h"
#include "quantise_pictures.h"
#include "two_pass_quantise.h"

namespace {

using fixtures::Bytes;
using fixtures::RgbPicture;

struct Shown {
  uint32_t colours = 0;
  bool quantised = false;
  Bytes rgb;
};

Bytes ToBytes(const std::vector<Rgb8>& colours) {
  Bytes rgb;
  for (const Rgb8& c : colours) rgb.insert(rgb.end(), {c.red, c.green, c.blue});
  return rgb;
}

// What a reader shows of the picture kvr_encode makes.
Shown Encoded(const RgbPicture& picture, kvr_variant variant, bool dither) {
  libkvr_test::Pixels pixels;
  pixels.width = picture.width;
  pixels.height = picture.height;
  pixels.rgb = picture.rgb;
  const libkvr_test::Encoded encoded = libkvr_test::Encode(pixels, variant, dither);
  EXPECT_EQ(encoded.error, KVR_OK) << picture.name << ": " << kvr_strerror(encoded.error);
  if (encoded.error != KVR_OK) return {};
  return Shown{encoded.result.colours, encoded.result.quantised != 0, ToBytes(libkvr_test::DecodedColours(encoded.bytes))};
}

// What the earlier two-run quantisation showed for the same picture and palette size.
Bytes TwoPassShown(const RgbPicture& picture, uint32_t maxColours, bool dither) {
  const libkvr::RgbPixels pixels{picture.width, picture.height, picture.rgb.data()};
  const libkvr::QuantiserSettings settings{dither, 0, nullptr, nullptr};
  std::vector<uint16_t> palette;
  std::vector<uint8_t> indexes;
  EXPECT_EQ(baseline::TwoPassQuantiseToWords(pixels, maxColours, settings, &palette, &indexes), KVR_OK);
  std::vector<Rgb8> colours;
  for (uint8_t index : indexes) colours.push_back(WidenColourWord(palette.at(index)));
  return ToBytes(colours);
}

// Whether a pixel shown as `a` and as `b` is equally near its source colour `source` by any
// measure that adds up over the channels: the channels' (source, shown) pairs are the same
// three, only in another order (a pixel of equal red and blue between two words that swap them).
bool EquallyNear(const uint8_t* source, const uint8_t* a, const uint8_t* b) {
  std::array<std::pair<uint8_t, uint8_t>, 3> pa, pb;
  for (int c = 0; c < 3; ++c) {
    pa[c] = {source[c], a[c]};
    pb[c] = {source[c], b[c]};
  }
  std::sort(pa.begin(), pa.end());
  std::sort(pb.begin(), pb.end());
  return pa == pb;
}

// Flat pictures, and the depths at which dithering must keep their flat areas one colour: 4-bit
// where they have at most 16 flat colours (with more, a flat colour between two entries is
// rightly dithered), 8-bit where they hold more words than 256 (with fewer nothing is
// quantised).
struct FlatCase {
  RgbPicture picture;
  bool fourBit;
  bool eightBit;
};

std::vector<FlatCase> FlatPictures() {
  return {{fixtures::AntialiasedShapes(200, 150, 6, 1), true, false},
          {fixtures::AntialiasedShapes(200, 150, 14, 2), true, false},
          {fixtures::AntialiasedShapes(240, 160, 30, 3), false, true},
          {fixtures::AntialiasedShapes(200, 150, 40, 7), false, true},
          {fixtures::AntialiasedText(240, 160, 3, 4), true, false},
          {fixtures::AntialiasedText(200, 120, 2, 5), true, false},
          {fixtures::AntialiasedText(240, 160, 30, 6), true, true}};
}

TEST(Quantise, WithoutDitherShowsWhatTwoRunsShowed) {
  std::vector<RgbPicture> pictures;
  for (const FlatCase& c : FlatPictures()) pictures.push_back(c.picture);
  pictures.push_back(fixtures::Gradient(200, 150));
  pictures.push_back(fixtures::PhotoLike(160, 120, 1));
  pictures.push_back(fixtures::PhotoLike(200, 150, 2));
  size_t compared = 0;
  for (const RgbPicture& picture : pictures) {
    for (const auto& [variant, entries] : {std::pair{KVR_VARIANT_pp, 16u}, std::pair{KVR_VARIANT_PP, 256u}}) {
      const Shown shown = Encoded(picture, variant, false);
      if (!shown.quantised) continue;  // no more words than the palette holds: nothing quantised
      ++compared;
      const Bytes before = TwoPassShown(picture, entries, false);
      ASSERT_EQ(before.size(), shown.rgb.size());
      // Where two words are exactly as near, either may be taken (the two runs' choice among
      // them followed libimagequant's search order): on these pictures a few pixels in 10,000.
      size_t differ = 0, ties = 0;
      for (size_t k = 0; k < before.size(); k += 3) {
        if (std::equal(&before[k], &before[k + 3], &shown.rgb[k])) continue;
        ++differ;
        if (EquallyNear(&picture.rgb[k], &before[k], &shown.rgb[k])) ++ties;
      }
      const std::string what = picture.name + " " + kvr_variant_name(variant);
      EXPECT_EQ(differ, ties) << what << ": pixels shown differently, not for a tie";
      EXPECT_LE(ties * 1000, before.size() / 3) << what;
    }
  }
  EXPECT_GE(compared, 12u);
}

TEST(Quantise, DitherKeepsEveryFlatAreaOneColour) {
  for (const FlatCase& c : FlatPictures()) {
    std::vector<kvr_variant> variants;
    if (c.fourBit) variants.insert(variants.end(), {KVR_VARIANT_pp, KVR_VARIANT_LONG4});
    if (c.eightBit) variants.insert(variants.end(), {KVR_VARIANT_PP, KVR_VARIANT_LONG8});
    for (kvr_variant variant : variants) {
      const std::string what = c.picture.name + " " + kvr_variant_name(variant);
      const Shown shown = Encoded(c.picture, variant, true);
      ASSERT_TRUE(shown.quantised) << what << ": too few colours to quantise";
      EXPECT_EQ(fixtures::FlatShareKept(c.picture, shown.rgb), 1.0) << what;
    }
  }
}

TEST(Quantise, DitherKeepsThePsnrOfPhotographs) {
  for (const RgbPicture& picture : {fixtures::PhotoLike(200, 150, 1), fixtures::PhotoLike(240, 160, 3)}) {
    for (const auto& [variant, entries] : {std::pair{KVR_VARIANT_pp, 16u}, std::pair{KVR_VARIANT_PP, 256u}}) {
      const double dithered = fixtures::Psnr(picture, Encoded(picture, variant, true).rgb);
      const double plain = fixtures::Psnr(picture, Encoded(picture, variant, false).rgb);
      const double before = fixtures::Psnr(picture, TwoPassShown(picture, entries, true));
      const std::string what = picture.name + " " + kvr_variant_name(variant);
      // Dithering trades a little PSNR for smoothness, never much; and never loses more than
      // 0.3 dB against dithering the words' rounding too.
      EXPECT_GT(dithered, plain - 2.5) << what;
      EXPECT_GT(dithered, before - 0.3) << what;
      std::printf("%s: PSNR %.2f dB dithered, %.2f plain, %.2f dithered by two runs\n", what.c_str(), dithered, plain, before);
    }
  }
}

}  // namespace
