// What Meran shows of the encoder's pictures: exactly the mapped colours, for every variant and
// shape; and reduced pictures within their palette and a measured error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>

#include "encode/picture_encode.h"
#include "encode_test_support.h"
#include "host_blocks.h"
#include "kvr_fixtures.h"
#include "meran_exports.h"

using encode_test::MappedColours;
using encode_test::PictureOfWords;
using encode_test::ShapeName;
using encoder::EncodedPicture;
using encoder::EncodeOptions;
using encoder::EncodePicture;
using kvr::Rgb;
using kvr::RgbImage;
using kvr::Variant;

namespace {

// The colours of every pixel, top row first, as Meran decodes `picture`; empty when it refuses.
std::vector<Rgb> MeranColours(const std::vector<uint8_t>& picture) {
  // Meran reads at least 16 bytes of a memory block; the smallest direct-colour pictures are
  // shorter, so they are handed over with zeros after them.
  std::vector<uint8_t> input = picture;
  if (input.size() < 16) input.resize(16, 0);
  const host_blocks::ExactBlock block(input);
  HLOCAL info = nullptr, bits = nullptr;
  const int32_t rc = GetPicture(block.address(), block.length(), host_blocks::kMemoryInput, &info,
                                &bits, nullptr, 0);
  if (rc != Ok) {
    ADD_FAILURE() << "GetPicture gave " << rc;
    return {};
  }
  const fixtures::Bytes header = host_blocks::TakeHandedBlock(info).bytes;
  const fixtures::Bytes pixels = host_blocks::TakeHandedBlock(bits).bytes;
  auto le32 = [&](size_t at) {
    return uint32_t{header[at]} | uint32_t{header[at + 1]} << 8 | uint32_t{header[at + 2]} << 16 |
           uint32_t{header[at + 3]} << 24;
  };
  const uint32_t width = le32(4), height = le32(8);
  const int depth = header[14];
  const size_t stride = ((size_t{width} * depth + 31) / 32) * 4;
  std::vector<Rgb> colours;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = &pixels[(height - 1 - y) * stride];  // bottom-up
    for (uint32_t x = 0; x < width; ++x) {
      if (depth == 24) {
        colours.push_back(Rgb{row[3 * x + 2], row[3 * x + 1], row[3 * x]});
        continue;
      }
      const uint32_t index = depth == 8 ? row[x] : (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15);
      const uint8_t* slot = &header[40 + 4 * index];
      colours.push_back(Rgb{slot[2], slot[1], slot[0]});
    }
  }
  return colours;
}

EncodedPicture Encode(const RgbImage& image, Variant variant, bool dither = false) {
  EncodeOptions options;
  options.variant = variant;
  options.dither = dither;
  EncodedPicture picture;
  const kvr::Status status = EncodePicture(image, options, &picture);
  EXPECT_TRUE(status.ok()) << status.message();
  return picture;
}

// The first pixel where two colour lists differ, or -1.
long FirstDifference(const std::vector<Rgb>& have, const std::vector<Rgb>& want) {
  if (have.size() != want.size()) return 0;
  for (size_t k = 0; k < have.size(); ++k) {
    if (!(have[k] == want[k])) return static_cast<long>(k);
  }
  return -1;
}

constexpr uint32_t kShapes[][2] = {{1, 1},    {2, 1},    {3, 1}, {1, 3},   {5, 3},
                                   {7, 5},    {17, 1},   {4, 4}, {2048, 1}, {1, 2048},
                                   {640, 480}};

TEST(RoundTrip, MeranShowsExactlyTheMappedColours) {
  const Variant variants[] = {Variant::pp, Variant::PP, Variant::DC,
                              Variant::Long4, Variant::Long8};
  for (Variant variant : variants) {
    for (const auto& shape : kShapes) {
      const uint32_t width = shape[0], height = shape[1];
      if (variant == Variant::Long4 && width * height % 2 == 1) continue;  // refused; see below
      const std::string name = std::string(kvr::InfoOf(variant).name) + " " + ShapeName(width, height);
      // As many colours as the palette holds (every pixel its own colour for direct colour).
      const uint32_t words = kvr::InfoOf(variant).paletteEntries;
      const RgbImage image = PictureOfWords(width, height, words, width * 7 + height);
      const EncodedPicture picture = Encode(image, variant);
      EXPECT_EQ(picture.variant, variant) << name;
      EXPECT_FALSE(picture.quantised) << name;
      EXPECT_EQ(picture.bytes.size(), kvr::TotalLength(variant, width, height)) << name;
      const std::vector<Rgb> have = MeranColours(picture.bytes);
      const long at = FirstDifference(have, MappedColours(image));
      EXPECT_EQ(at, -1) << name << ": first wrong pixel";
    }
  }
}

TEST(RoundTrip, MeranShowsEveryColourWordAsTheEncoderWidensIt) {
  // A direct-colour picture of all 65536 widened colours: each is encoded as its own word, and
  // the plug-in's widening of that word gives the colour back.
  RgbImage image;
  image.width = 256;
  image.height = 256;
  for (uint32_t word = 0; word < 65536; ++word) {
    const Rgb c = encoder::WidenColourWord(static_cast<uint16_t>(word));
    image.rgb.insert(image.rgb.end(), {c.red, c.green, c.blue});
  }
  const EncodedPicture picture = Encode(image, Variant::DC);
  EXPECT_EQ(picture.colours, 65536u);
  std::vector<Rgb> want;
  for (size_t k = 0; k < 65536; ++k) want.push_back(encode_test::PixelAt(image, k));
  EXPECT_EQ(FirstDifference(MeranColours(picture.bytes), want), -1);
}

TEST(RoundTrip, AReducedOddFourBitPictureShowsItsLastPixel) {
  // A grey ramp of far more than 16 words, its right-hand fifth one green: the quantiser gives
  // the green an entry, and the last pixel, which has no byte, must show it like its neighbour.
  RgbImage image;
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
  const EncodedPicture picture = Encode(image, Variant::pp);
  ASSERT_TRUE(picture.quantised);
  const std::vector<Rgb> shown = MeranColours(picture.bytes);
  ASSERT_EQ(shown.size(), 5151u);
  const Rgb last = shown.back();
  const Rgb neighbour = shown[shown.size() - 2];
  EXPECT_TRUE(last == neighbour) << "last pixel " << int(last.red) << "," << int(last.green) << ","
                                 << int(last.blue) << "; its neighbour " << int(neighbour.red) << ","
                                 << int(neighbour.green) << "," << int(neighbour.blue);
  EXPECT_GT(neighbour.green, neighbour.red + 100) << "the green kept an entry";
}

// The mean over all pixels and channels of |shown - original|, in 8-bit levels.
double MeanError(const std::vector<Rgb>& shown, const RgbImage& original) {
  double sum = 0;
  for (size_t k = 0; k < shown.size(); ++k) {
    const Rgb o = encode_test::PixelAt(original, k);
    sum += std::abs(shown[k].red - o.red) + std::abs(shown[k].green - o.green) +
           std::abs(shown[k].blue - o.blue);
  }
  return sum / (3.0 * double(shown.size()));
}

size_t DistinctColours(const std::vector<Rgb>& colours) {
  std::set<uint32_t> distinct;
  for (const Rgb& c : colours) distinct.insert(uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue);
  return distinct.size();
}

TEST(RoundTrip, ReducedPicturesKeepToTheirPaletteWithinTheMeasuredError) {
  // A photograph-like picture of thousands of colour words. The error is the mean over pixels
  // and channels of |shown - original| in 8-bit levels; the bounds are the errors measured on
  // this picture with libimagequant 2.17 (2.97, 3.33, 10.40 and 12.41 levels for 256, 256
  // dithered, 16 and 16 dithered colours) and about 8% to spare. The mapping alone, as direct
  // colour, costs 1.44 levels; dithering spreads the error to look smoother, which costs mean
  // error rather than saving it.
  const uint32_t width = 320, height = 240;
  RgbImage image;
  image.width = width;
  image.height = height;
  image.rgb = fixtures::PhotoLikeRgb(width, height);
  const std::vector<Rgb> mapped = MappedColours(image);
  ASSERT_GT(DistinctColours(mapped), 2000u) << "the fixture should need reducing";

  struct Case {
    Variant variant;
    bool dither;
    size_t mostColours;
    double bound;
  };
  const Case cases[] = {
      {Variant::PP, false, 256, 3.2}, {Variant::PP, true, 256, 3.6},
      {Variant::Long8, false, 256, 3.2},  {Variant::pp, false, 16, 11.2},
      {Variant::pp, true, 16, 13.4},   {Variant::Long4, true, 16, 13.4},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(kvr::InfoOf(c.variant).name) + (c.dither ? " dithered" : "");
    const EncodedPicture picture = Encode(image, c.variant, c.dither);
    EXPECT_TRUE(picture.quantised) << name;
    EXPECT_EQ(picture.variant, c.variant) << name;
    const std::vector<Rgb> shown = MeranColours(picture.bytes);
    ASSERT_EQ(shown.size(), size_t{width} * height) << name;
    EXPECT_LE(DistinctColours(shown), c.mostColours) << name;
    EXPECT_EQ(DistinctColours(shown), picture.colours) << name;
    const double error = MeanError(shown, image);
    std::printf("%s: %u colours, mean error %.3f levels\n", name.c_str(), picture.colours, error);
    EXPECT_LT(error, c.bound) << name;
  }
  std::printf("direct colour (the mapping alone): mean error %.3f levels\n", MeanError(mapped, image));
}

}  // namespace
