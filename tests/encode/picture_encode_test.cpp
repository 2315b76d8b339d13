// The encoder's choices and refusals, and its reading of KVR pictures for packs.
#include <gtest/gtest.h>

#include "encode/picture_encode.h"
#include "encode_test_support.h"
#include "kvr_fixtures.h"

using encode_test::PictureOfWords;
using encoder::EncodedPicture;
using encoder::EncodeOptions;
using encoder::EncodePicture;
using encoder::RgbImage;
using encoder::Variant;

namespace {

TEST(PictureEncode, AutoTakesTheSmallestDepthThatKeepsEveryColour) {
  struct Case {
    uint32_t words;
    uint32_t width, height;
    Variant want;
  };
  const Case cases[] = {
      {1, 1, 1, Variant::ShortFour},    {16, 4, 4, Variant::ShortFour},
      {16, 33, 7, Variant::ShortFour},  {17, 33, 7, Variant::ShortEight},
      {256, 64, 9, Variant::ShortEight}, {257, 64, 9, Variant::Direct},
      {0, 300, 200, Variant::Direct},
  };
  for (const Case& c : cases) {
    const RgbImage image = PictureOfWords(c.width, c.height, c.words, c.words);
    EncodedPicture picture;
    ASSERT_TRUE(EncodePicture(image, EncodeOptions{}, &picture).ok());
    EXPECT_EQ(picture.variant, c.want) << c.words << " words: have "
                                       << encoder::VariantName(picture.variant);
    EXPECT_FALSE(picture.quantised) << c.words << " words";
    if (c.words != 0) {
      EXPECT_EQ(picture.colours, c.words) << c.words << " words";
    }
  }
}

TEST(PictureEncode, AutoCountsWordsNotColours) {
  // 45 different colours that all lie within one level of 5 colour words: 4-bit suffices.
  RgbImage image;
  image.width = 300;
  image.height = 1;
  for (uint32_t k = 0; k < 300; ++k) {
    const uint8_t base = static_cast<uint8_t>(8 * 4 * (k % 5) + 40);
    image.rgb.insert(image.rgb.end(), {base, static_cast<uint8_t>(base + k / 5 % 3 - 1),
                                       static_cast<uint8_t>(k / 15 % 3 + base - 1)});
  }
  EncodedPicture picture;
  ASSERT_TRUE(EncodePicture(image, EncodeOptions{}, &picture).ok());
  EXPECT_EQ(picture.variant, Variant::ShortFour);
  EXPECT_EQ(picture.colours, 5u);
}

TEST(PictureEncode, RefusesWhatNoKvrPictureCanHold) {
  struct Case {
    uint32_t width, height;
    Variant variant;
    std::string want;
  };
  const std::string sizeRule = " pixels: a KVR picture is 1 to 2048 pixels each way";
  const Case cases[] = {
      {2049, 1, Variant::Auto, "2049 × 1" + sizeRule},
      {1, 2049, Variant::Direct, "1 × 2049" + sizeRule},
      {0, 5, Variant::ShortEight, "0 × 5" + sizeRule},
      {3, 3, Variant::LongFour, "3 × 3 pixels: the long 4-bit variant cannot hold an odd number of pixels"},
      {1, 1, Variant::LongFour, "1 × 1 pixels: the long 4-bit variant cannot hold an odd number of pixels"},
  };
  for (const Case& c : cases) {
    RgbImage image;
    image.width = c.width;
    image.height = c.height;
    image.rgb.assign(3 * size_t{c.width} * c.height, 100);
    EncodeOptions options;
    options.variant = c.variant;
    EncodedPicture picture;
    picture.colours = 77;
    const kvr::Status status = EncodePicture(image, options, &picture);
    ASSERT_FALSE(status.ok()) << c.want;
    EXPECT_EQ(status.message(), c.want);
    EXPECT_EQ(picture.colours, 77u) << c.want << ": written on failure";
  }
}

TEST(PictureEncode, NamesOfTheVariants) {
  struct Case {
    const char* name;
    bool ok;
    Variant want;
  };
  const Case cases[] = {{"auto", true, Variant::Auto},      {"pp", true, Variant::ShortFour},
                        {"PP", true, Variant::ShortEight},  {"DC", true, Variant::Direct},
                        {"long4", true, Variant::LongFour}, {"long8", true, Variant::LongEight},
                        {"Pp", false, Variant::Auto},       {"dc", false, Variant::Auto},
                        {"", false, Variant::Auto},         {"long16", false, Variant::Auto}};
  for (const Case& c : cases) {
    Variant have = Variant::Direct;
    EXPECT_EQ(encoder::ParseVariant(c.name, &have), c.ok) << c.name;
    EXPECT_EQ(have, c.ok ? c.want : Variant::Direct) << c.name;
    if (c.ok) {
      EXPECT_STREQ(encoder::VariantName(c.want), c.name);
    }
  }
}

TEST(CheckKvrPicture, TakesExactlyOneWholePicture) {
  using fixtures::MakeImage;
  using FV = fixtures::Variant;
  const Variant want[] = {Variant::ShortEight, Variant::Direct, Variant::ShortFour,
                          Variant::LongEight, Variant::LongFour};
  for (size_t v = 0; v < 5; ++v) {
    for (uint32_t side : {1u, 2u, 5u, 2048u}) {
      const uint32_t width = side, height = side == 2048 ? 1 : 2;
      const fixtures::Bytes image = MakeImage(fixtures::kAllVariants[v], width, height, side);
      encoder::PictureShape shape{};
      const kvr::Status status = encoder::CheckKvrPicture(image.data(), image.size(), &shape);
      ASSERT_TRUE(status.ok()) << fixtures::VariantName(fixtures::kAllVariants[v]) << " " << side
                               << ": " << status.message();
      EXPECT_EQ(shape.variant, want[v]);
      EXPECT_EQ(shape.width, width);
      EXPECT_EQ(shape.height, height);
      EXPECT_EQ(shape.length, image.size());
    }
  }

  // A long 4-bit length field whose doubling wraps past 2^32 to W × H: a reader takes it.
  fixtures::Bytes wrapped = MakeImage(FV::Long4, 4, 2);
  fixtures::PutBe32(wrapped, 12, 4 + 0x80000000u);
  fixtures::Bytes longPixels = MakeImage(FV::Long8, 3, 3);
  fixtures::PutBe32(longPixels, 12, 10);
  fixtures::Bytes longOffset = MakeImage(FV::Long4, 2, 2);
  fixtures::PutBe32(longOffset, 8, 38);
  fixtures::Bytes oddLong4 = fixtures::LongHeader(false, 3, 3, 48, 4);
  oddLong4.resize(48 + 4, 0);
  fixtures::Bytes wide = MakeImage(FV::ShortPP, 1, 1);
  fixtures::PutBe16(wide, 2, 2049);
  fixtures::Bytes extra = MakeImage(FV::Shortpp, 3, 3);
  extra.push_back(0);
  const fixtures::Bytes pp = MakeImage(FV::Shortpp, 3, 3);
  struct Case {
    const char* name;
    fixtures::Bytes bytes;
    std::string want;  // empty: accepted
  };
  const Case cases[] = {
      {"wrapped long 4-bit length", wrapped, ""},
      {"empty", {}, "not a KVR picture"},
      {"PNG signature", {0x89, 'P', 'N', 'G', 13, 10, 26, 10}, "not a KVR picture"},
      {"a long header cut short", fixtures::Bytes(wrapped.begin(), wrapped.begin() + 12), "not a KVR picture"},
      {"long 8-bit length not W × H", longPixels,
       "not a KVR picture: its long header's offset and length fields do not match its size"},
      {"long 4-bit offset not 48", longOffset,
       "not a KVR picture: its long header's offset and length fields do not match its size"},
      {"long 4-bit of 9 pixels", oddLong4,
       "not a KVR picture: its long header's offset and length fields do not match its size"},
      {"2049 wide", wide, "not a KVR picture: its header says 2049 × 1 pixels: a KVR picture is 1 to 2048 pixels each way"},
      {"a byte too many", extra, "not a single KVR picture: the picture ends at byte 42 of 43"},
      {"a byte missing", fixtures::Bytes(pp.begin(), pp.end() - 1), "truncated KVR picture: 41 bytes of 42"},
  };
  for (const Case& c : cases) {
    encoder::PictureShape shape{Variant::Auto, 77, 77, 77};
    const kvr::Status status = encoder::CheckKvrPicture(c.bytes.data(), c.bytes.size(), &shape);
    EXPECT_EQ(status.ok(), c.want.empty()) << c.name << ": " << status.message();
    EXPECT_EQ(status.message(), c.want) << c.name;
    if (!status.ok()) {
      EXPECT_EQ(shape.width, 77u) << c.name << ": written on failure";
    }
  }
}

}  // namespace
