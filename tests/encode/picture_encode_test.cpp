// The encoder's choices and refusals, and the names of its choices.
#include <gtest/gtest.h>

#include <optional>

#include "encode/picture_encode.h"
#include "encode_test_support.h"
#include "kvr_fixtures.h"

using encode_test::PictureOfWords;
using encoder::EncodedPicture;
using encoder::EncodeOptions;
using encoder::EncodePicture;
using kvr::RgbImage;
using kvr::Variant;

namespace {

TEST(PictureEncode, AutoTakesTheSmallestDepthThatKeepsEveryColour) {
  struct Case {
    uint32_t words;
    uint32_t width, height;
    Variant want;
  };
  // The counts sit on both sides of each limit: 16 words still fit the 4-bit palette and 17 do
  // not, 256 fit the 8-bit one and 257 need direct colour. No picture has fewer pixels than the
  // words asked of it; 16 words in 4 × 4 leave none to spare.
  const Case cases[] = {
      {1, 1, 1, Variant::pp},    {16, 4, 4, Variant::pp},
      {16, 33, 7, Variant::pp},  {17, 33, 7, Variant::PP},
      {256, 64, 9, Variant::PP}, {257, 64, 9, Variant::DC},
      {0, 300, 200, Variant::DC},
  };
  for (const Case& c : cases) {
    const RgbImage image = PictureOfWords(c.width, c.height, c.words, c.words);
    EncodedPicture picture;
    ASSERT_TRUE(EncodePicture(image, EncodeOptions{}, &picture).ok());
    EXPECT_EQ(picture.variant, c.want) << c.words << " words: have "
                                       << kvr::InfoOf(picture.variant).name;
    EXPECT_FALSE(picture.quantised) << c.words << " words";
    // A row with 0 words names no count to compare with, so it checks only the variant and that
    // nothing was quantised.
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
    // The bases are 40, 72, 104, 136 and 168, multiples of 8 that a colour word shows exactly. Red
    // stays on the base while green and blue each move by -1, 0 or 1, which makes 5 × 3 × 3 = 45
    // colours, repeating every 45 pixels. For k = 7 the pixel is (104, 104, 103), still nearest to
    // the word for grey 104.
    const uint8_t base = static_cast<uint8_t>(8 * 4 * (k % 5) + 40);
    image.rgb.insert(image.rgb.end(), {base, static_cast<uint8_t>(base + k / 5 % 3 - 1),
                                       static_cast<uint8_t>(k / 15 % 3 + base - 1)});
  }
  EncodedPicture picture;
  ASSERT_TRUE(EncodePicture(image, EncodeOptions{}, &picture).ok());
  EXPECT_EQ(picture.variant, Variant::pp);
  EXPECT_EQ(picture.colours, 5u);
}

TEST(PictureEncode, RefusesWhatNoKvrPictureCanHold) {
  struct Case {
    uint32_t width, height;
    std::optional<Variant> variant;  // none: auto
    std::string want;
  };
  const std::string sizeRule = " pixels: a KVR picture is 1 to 2048 pixels each way";
  // The size rows go one past the limit in each direction, or down to zero, under different
  // variant choices, since the rule holds for all of them. The long 4-bit rows have legal sizes
  // but 9 pixels and 1 pixel, both odd.
  const Case cases[] = {
      {2049, 1, std::nullopt, "2049 × 1" + sizeRule},
      {1, 2049, Variant::DC, "1 × 2049" + sizeRule},
      {0, 5, Variant::PP, "0 × 5" + sizeRule},
      {3, 3, Variant::Long4, "3 × 3 pixels: the long 4-bit variant cannot hold an odd number of pixels"},
      {1, 1, Variant::Long4, "1 × 1 pixels: the long 4-bit variant cannot hold an odd number of pixels"},
  };
  for (const Case& c : cases) {
    RgbImage image;
    image.width = c.width;
    image.height = c.height;
    // The samples match the stated size, also when that is zero and the buffer is empty, so the
    // size itself is the only thing to refuse.
    image.rgb.assign(3 * size_t{c.width} * c.height, 100);
    EncodeOptions options;
    options.variant = c.variant;
    EncodedPicture picture;
    // A marker that must survive the call: a refusal leaves the caller's picture as it was.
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
    std::optional<Variant> want;  // none: auto
  };
  const Case cases[] = {{"auto", true, std::nullopt},       {"pp", true, Variant::pp},
                        {"PP", true, Variant::PP},          {"DC", true, Variant::DC},
                        {"long4", true, Variant::Long4},    {"long8", true, Variant::Long8},
                        {"Pp", false, std::nullopt},        {"dc", false, std::nullopt},
                        {"", false, std::nullopt},          {"long16", false, std::nullopt}};
  for (const Case& c : cases) {
    // Starts as DC so that a refused name can be seen to leave the choice alone, and so that
    // "auto" has to clear it.
    std::optional<Variant> have = Variant::DC;
    EXPECT_EQ(encoder::ParseVariantChoice(c.name, &have), c.ok) << c.name;
    EXPECT_EQ(have, c.ok ? c.want : std::optional<Variant>(Variant::DC)) << c.name;
    // Auto stands for no single variant, so there is no name to look up and no value to
    // dereference.
    if (c.ok && c.want) {
      EXPECT_STREQ(kvr::InfoOf(*c.want).name, c.name);
    }
  }
}

}  // namespace
