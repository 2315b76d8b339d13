// The colour widening and the row conversion, on byte buffers with no platform in between.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "kvr_fixtures.h"
#include "kvr_header.h"
#include "direct_colour.h"
#include "picture_decode.h"

namespace {

TEST(ExpandColor15, WidensEachChannelFromItsOwnBits) {
  struct Case {
    const char* why;
    uint32_t word;
    Bgr want;
  };
  const Case cases[] = {
      {"blue bits only", 0x7C00, {248, 0, 0}},
      {"green bits only", 0x03E0, {0, 248, 0}},
      {"red bits only", 0x001F, {0, 0, 248}},
      {"all colour bits", 0x7FFF, {248, 248, 248}},
      {"all bits with the flag", 0xFFFF, {252, 252, 252}},
      {"the flag alone", 0x8000, {4, 4, 4}},
      {"flag and red", 0x801F, {4, 4, 252}},
      {"one step of each", 0x0421, {8, 8, 8}},
  };
  for (const Case& c : cases) {
    const Bgr have = ExpandColor15(c.word);
    EXPECT_EQ(have.blue, c.want.blue) << c.why;
    EXPECT_EQ(have.green, c.want.green) << c.why;
    EXPECT_EQ(have.red, c.want.red) << c.why;
  }
}

TEST(BitmapStride, PadsRowsToWholeWords) {
  struct Case {
    int32_t depth, width;
    uint32_t want;
  };
  const Case cases[] = {{4, 1, 4}, {4, 3, 4}, {4, 8, 4}, {4, 9, 8}, {8, 1, 4}, {8, 5, 8},
                        {24, 1, 4}, {24, 5, 16}, {24, 2048, 6144}, {8, 2048, 2048}};
  for (const Case& c : cases) {
    EXPECT_EQ(BitmapStride(c.depth, c.width), c.want) << c.depth << " bits, width " << c.width;
  }
}

// Four-bit pixels are one continuous stream of nibbles: with an odd width every other row
// starts in the middle of a byte. A 3×2 picture with the pixel bytes 12 34 56 holds the top row
// 1 2 3 and the bottom row 4 5 6; taking rows at whole-byte steps would shear it into 1 2 / 3 4.
TEST(ConvertRows, OddWidthNibblesRunOnAcrossRows) {
  fixtures::Bytes image = fixtures::ShortHeader("pp", 3, 2);
  image.resize(6 + 32, 0);
  image.insert(image.end(), {0x12, 0x34, 0x56});
  ImageHeaderInfo info;
  ASSERT_EQ(RecognizeImageHeader(image.data(), static_cast<uint32_t>(image.size()), &info), 1);
  uint8_t pixels[8] = {};
  ConvertRows(info, image.data() + info.headerLength, pixels);
  const uint8_t want[8] = {0x45, 0x60, 0, 0,   // bottom row first: 4 5 6
                           0x12, 0x30, 0, 0};  // top row: 1 2 3
  for (int i = 0; i < 8; ++i) EXPECT_EQ(pixels[i], want[i]) << "byte " << i;
}

// The last pixel of an odd pixel count has no byte of its own: it is index 0, and nothing past
// the pixel data is read.
TEST(ConvertRows, LastHalfBytePixelIsZero) {
  fixtures::Bytes image = fixtures::ShortHeader("pp", 3, 3);
  image.resize(6 + 32, 0);
  image.insert(image.end(), {0x12, 0x34, 0x56, 0x78});  // 9 pixels, 4 whole bytes
  ImageHeaderInfo info;
  ASSERT_EQ(RecognizeImageHeader(image.data(), static_cast<uint32_t>(image.size()), &info), 1);
  ASSERT_EQ(info.totalLength, image.size());
  std::unique_ptr<uint8_t[]> data(new uint8_t[image.size() - 6]);  // exactly the data, for ASan
  std::copy(image.begin() + 6, image.end(), data.get());
  uint8_t pixels[12] = {};
  ConvertRows(info, data.get(), pixels);
  const uint8_t want[12] = {0x78, 0x00, 0, 0,   // bottom row: 7 8 and the missing ninth
                            0x45, 0x60, 0, 0,   // 4 5 6
                            0x12, 0x30, 0, 0};  // top row: 1 2 3
  for (int i = 0; i < 12; ++i) EXPECT_EQ(pixels[i], want[i]) << "byte " << i;
}

TEST(ConvertRows, MatchesTheReferenceForEveryVariantAndShape) {
  const uint32_t shapes[][2] = {{1, 1}, {2, 1}, {3, 3}, {5, 1}, {7, 5}, {16, 16}, {33, 9}};
  for (fixtures::Variant variant : fixtures::kAllVariants) {
    for (const auto& shape : shapes) {
      const fixtures::Bytes image = fixtures::MakeImage(variant, shape[0], shape[1], shape[0] * 7 + shape[1]);
      ImageHeaderInfo info;
      if (!RecognizeImageHeader(image.data(), static_cast<uint32_t>(image.size()), &info)) {
        continue;  // the long 4-bit variant has no odd pixel counts
      }
      const fixtures::ExpectedBitmap want = fixtures::ReferenceDecode(image);
      std::vector<uint8_t> infoBlock(kInfoBlockLength, 0);
      std::vector<uint8_t> pixels(want.pixels.size(), 0);
      WriteBitmapInfo(info, image.data() + info.headerLength, infoBlock.data());
      ConvertRows(info, image.data() + info.headerLength, pixels.data());
      EXPECT_EQ(infoBlock, want.info) << fixtures::VariantName(variant) << " " << shape[0] << "x" << shape[1];
      EXPECT_EQ(pixels, want.pixels) << fixtures::VariantName(variant) << " " << shape[0] << "x" << shape[1];
    }
  }
}

}  // namespace

namespace {

// Both row paths against the one-pixel widening, for every width around the vector step, into an
// output of exactly 3 × width bytes so that a store past the row's end is caught.
TEST(ExpandDirectRow, EveryPathAgreesWithExpandColor15) {
  std::vector<uint8_t> words(2 * 70);
  uint32_t state = 99;
  for (uint8_t& b : words) {
    state = state * 1103515245u + 12345u;
    b = static_cast<uint8_t>(state >> 24);
  }
  struct Path {
    const char* name;
    DirectRowFunction run;
  };
  std::vector<Path> paths = {{"scalar", ExpandDirectRowScalar}};
  if (HasVectorDirectRow()) paths.push_back({"vector", ExpandDirectRowVector});
  if (HasShuffleDirectRow()) paths.push_back({"shuffle", ExpandDirectRowShuffle});
  if (HasWideDirectRow()) paths.push_back({"wide", ExpandDirectRowWide});
  for (const Path& path : paths) {
    for (uint32_t width = 1; width <= 70; ++width) {
      std::unique_ptr<uint8_t[]> out(new uint8_t[3 * width]);
      path.run(words.data(), out.get(), width);
      for (uint32_t x = 0; x < width; ++x) {
        const Bgr want = ExpandColor15(ReadBe16(&words[2 * x]));
        ASSERT_EQ(out[3 * x], want.blue) << path.name << " width " << width << " pixel " << x;
        ASSERT_EQ(out[3 * x + 1], want.green) << path.name << " width " << width << " pixel " << x;
        ASSERT_EQ(out[3 * x + 2], want.red) << path.name << " width " << width << " pixel " << x;
      }
    }
  }
}

TEST(ExpandDirectRow, CoversEveryColourWord) {
  std::vector<uint8_t> words(2 * 65536);
  for (uint32_t c = 0; c < 65536; ++c) {
    words[2 * c] = static_cast<uint8_t>(c >> 8);
    words[2 * c + 1] = static_cast<uint8_t>(c);
  }
  std::vector<uint8_t> out(3 * 65536);
  SelectDirectRowFunction()(words.data(), out.data(), 65536);
  for (uint32_t c = 0; c < 65536; ++c) {
    const Bgr want = ExpandColor15(c);
    ASSERT_TRUE(out[3 * c] == want.blue && out[3 * c + 1] == want.green && out[3 * c + 2] == want.red)
        << "word " << c;
  }
}

}  // namespace
