// What Meran shows of kvr_encode's pictures: exactly the mapped colours, for every variant and
// shape; and reduced pictures within their palette and a measured error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>

#include "kvr_fixtures.h"
#include "libkvr_test_support.h"
#include "meran_view.h"

using libkvr_test::Bytes;
using libkvr_test::Encoded;
using libkvr_test::MappedColours;
using libkvr_test::PictureOfWords;
using libkvr_test::Pixels;
using libkvr_test::ShapeName;

namespace {

// The colours of every pixel, top row first, as Meran decodes `picture`; empty when it refuses.
std::vector<Rgb8> MeranColours(const Bytes& picture) {
  // Meran reads at least 16 bytes of a memory block; the smallest direct-colour pictures are
  // shorter, so they are handed over with zeros after them.
  Bytes input = picture;
  if (input.size() < 16) input.resize(16, 0);
  const libkvr_test::MeranView view = libkvr_test::MeranOfMemory(input);
  EXPECT_EQ(view.rc, 0) << "GetPicture";
  return view.colours;
}

Encoded EncodeOk(const Pixels& image, kvr_variant variant, bool dither = false) {
  const Encoded encoded = libkvr_test::Encode(image, variant, dither);
  EXPECT_EQ(encoded.error, KVR_OK) << kvr_strerror(encoded.error);
  return encoded;
}

// The first pixel where two colour lists differ, or -1.
long FirstDifference(const std::vector<Rgb8>& have, const std::vector<Rgb8>& want) {
  if (have.size() != want.size()) return 0;
  for (size_t k = 0; k < have.size(); ++k) {
    if (!(have[k] == want[k])) return static_cast<long>(k);
  }
  return -1;
}

constexpr uint32_t kShapes[][2] = {{1, 1},    {2, 1},    {3, 1}, {1, 3},   {5, 3},
                                   {7, 5},    {17, 1},   {4, 4}, {2048, 1}, {1, 2048},
                                   {640, 480}};

TEST(EncodeAgainstMeran, MeranShowsExactlyTheMappedColours) {
  // The palette entries each variant holds, worked out from the format's table.
  const std::pair<kvr_variant, uint32_t> variants[] = {{KVR_VARIANT_pp, 16},    {KVR_VARIANT_PP, 256},
                                                       {KVR_VARIANT_DC, 0},     {KVR_VARIANT_LONG4, 16},
                                                       {KVR_VARIANT_LONG8, 256}};
  for (const auto& variant : variants) {
    for (const auto& shape : kShapes) {
      const uint32_t width = shape[0], height = shape[1];
      if (variant.first == KVR_VARIANT_LONG4 && width * height % 2 == 1) continue;  // refused
      const std::string name = std::string(kvr_variant_name(variant.first)) + " " + ShapeName(width, height);
      // As many colours as the palette holds (every pixel its own colour for direct colour).
      const Pixels image = PictureOfWords(width, height, variant.second, width * 7 + height);
      const Encoded picture = EncodeOk(image, variant.first);
      EXPECT_EQ(picture.result.variant, variant.first) << name;
      EXPECT_EQ(picture.result.quantised, 0) << name;
      size_t size = 0;
      ASSERT_EQ(kvr_picture_size(variant.first, width, height, &size), KVR_OK);
      EXPECT_EQ(picture.bytes.size(), size) << name;
      const long at = FirstDifference(MeranColours(picture.bytes), MappedColours(image));
      EXPECT_EQ(at, -1) << name << ": first wrong pixel";
      EXPECT_EQ(FirstDifference(libkvr_test::DecodedColours(picture.bytes), MappedColours(image)), -1)
          << name << ": libkvr's own decode";
    }
  }
}

TEST(EncodeAgainstMeran, MeranShowsEveryColourWordAsTheEncoderWidensIt) {
  // A direct-colour picture of all 65536 widened colours: each is encoded as its own word, and
  // the plug-in's widening of that word gives the colour back.
  Pixels image;
  image.width = 256;
  image.height = 256;
  for (uint32_t word = 0; word < 65536; ++word) {
    const Rgb8 c = WidenColourWord(word);
    image.rgb.insert(image.rgb.end(), {c.red, c.green, c.blue});
  }
  const Encoded picture = EncodeOk(image, KVR_VARIANT_DC);
  EXPECT_EQ(picture.result.colours, 65536u);
  std::vector<Rgb8> want;
  for (size_t k = 0; k < 65536; ++k) want.push_back(libkvr_test::PixelAt(image, k));
  EXPECT_EQ(FirstDifference(MeranColours(picture.bytes), want), -1);
}

TEST(EncodeAgainstMeran, AReducedOddFourBitPictureShowsItsLastPixel) {
  // A grey ramp of far more than 16 words, its right-hand fifth one green: the quantiser gives
  // the green an entry, and the last pixel, which has no byte, must show it like its neighbour.
  Pixels image;
  image.width = 101;
  image.height = 51;
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      const uint8_t grey = static_cast<uint8_t>((x + 3 * y) % 256);
      if (x >= 80) {
        image.rgb.insert(image.rgb.end(), {20, 200, 30});
      } else {
        image.rgb.insert(image.rgb.end(), {grey, grey, grey});
      }
    }
  }
  const Encoded picture = EncodeOk(image, KVR_VARIANT_pp);
  ASSERT_EQ(picture.result.quantised, 1);
  const std::vector<Rgb8> shown = MeranColours(picture.bytes);
  ASSERT_EQ(shown.size(), 5151u);
  const Rgb8 last = shown.back();
  const Rgb8 neighbour = shown[shown.size() - 2];
  EXPECT_TRUE(last == neighbour) << "last pixel " << int(last.red) << "," << int(last.green) << ","
                                 << int(last.blue) << "; its neighbour " << int(neighbour.red) << ","
                                 << int(neighbour.green) << "," << int(neighbour.blue);
  EXPECT_GT(neighbour.green, neighbour.red + 100) << "the green kept an entry";
}

// The mean over all pixels and channels of |shown - original|, in 8-bit levels.
double MeanError(const std::vector<Rgb8>& shown, const Pixels& original) {
  double sum = 0;
  for (size_t k = 0; k < shown.size(); ++k) {
    const Rgb8 o = libkvr_test::PixelAt(original, k);
    sum += std::abs(shown[k].red - o.red) + std::abs(shown[k].green - o.green) +
           std::abs(shown[k].blue - o.blue);
  }
  return sum / (3.0 * double(shown.size()));
}

size_t DistinctColours(const std::vector<Rgb8>& colours) {
  std::set<uint32_t> distinct;
  for (const Rgb8& c : colours) distinct.insert(uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue);
  return distinct.size();
}

TEST(EncodeAgainstMeran, ReducedPicturesKeepToTheirPaletteWithinTheMeasuredError) {
  // A photograph-like picture of thousands of colour words. The error is the mean over pixels
  // and channels of |shown - original| in 8-bit levels; the bounds are the errors measured on
  // this picture with libimagequant 2.17 (2.97, 3.35, 10.40 and 12.30 levels for 256, 256
  // dithered, 16 and 16 dithered colours) and about 8% to spare. The mapping alone, as direct
  // colour, costs 1.44 levels; dithering spreads the error to look smoother, which costs mean
  // error rather than saving it.
  const uint32_t width = 320, height = 240;
  Pixels image;
  image.width = width;
  image.height = height;
  image.rgb = fixtures::PhotoLikeRgb(width, height);
  const std::vector<Rgb8> mapped = MappedColours(image);
  ASSERT_GT(DistinctColours(mapped), 2000u) << "the fixture should need reducing";

  struct Case {
    kvr_variant variant;
    bool dither;
    size_t mostColours;
    double bound;
  };
  const Case cases[] = {
      {KVR_VARIANT_PP, false, 256, 3.2},   {KVR_VARIANT_PP, true, 256, 3.6},
      {KVR_VARIANT_LONG8, false, 256, 3.2}, {KVR_VARIANT_pp, false, 16, 11.2},
      {KVR_VARIANT_pp, true, 16, 13.4},     {KVR_VARIANT_LONG4, true, 16, 13.4},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(kvr_variant_name(c.variant)) + (c.dither ? " dithered" : "");
    const Encoded picture = EncodeOk(image, c.variant, c.dither);
    EXPECT_EQ(picture.result.quantised, 1) << name;
    EXPECT_EQ(picture.result.variant, c.variant) << name;
    const std::vector<Rgb8> shown = MeranColours(picture.bytes);
    ASSERT_EQ(shown.size(), size_t{width} * height) << name;
    EXPECT_LE(DistinctColours(shown), c.mostColours) << name;
    EXPECT_EQ(DistinctColours(shown), picture.result.colours) << name;
    const double error = MeanError(shown, image);
    std::printf("%s: %u colours, mean error %.3f levels\n", name.c_str(), picture.result.colours, error);
    EXPECT_LT(error, c.bound) << name;
  }
  std::printf("direct colour (the mapping alone): mean error %.3f levels\n", MeanError(mapped, image));
}

}  // namespace
