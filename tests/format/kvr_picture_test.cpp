// The header recognizer, case by case in the order of the format's table, and the header writer
// held to headers written out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "kvr_fixtures.h"
#include "kvr_picture.h"

using fixtures::Bytes;
using fixtures::LongHeader;
using fixtures::ShortHeader;

namespace {

// One row of the table; the why text is added to each expectation, so a failure names its row.
struct HeaderCase {
  const char* why;
  Bytes header;        // padded to 16 bytes by the test
  // Zero switches the length test off; otherwise the picture's total length must not exceed this.
  uint32_t available;
  int want;            // 1 accepted, 0 refused
  uint32_t wantTotal;  // when accepted
};

// The recognizer gets a bare pointer and may look at 16 bytes, while a short header is only 6
// long, so the rest must exist.
Bytes Padded(Bytes bytes) {
  bytes.resize(16, 0);
  return bytes;
}

// Largest width and height accepted; the 2049 rows lie just past it.
const uint32_t kMax = 2048;

// Totals are header plus palette plus pixels. PP is 6 + 512 + W*H, so 16x16 gives 774; DC is 6 +
// 2*W*H; pp is 6 + 32 + W*H/2 rounded down, so 3x3 gives 38 + 4 = 42. Long8 with width 2049
// carries the matching length 2049, and long4 with height 0 the matching length 0, so only the
// range check can refuse them.
std::vector<HeaderCase> Cases() {
  // The long4 length field is doubled in 32 bits and compared with W*H. For 3x2, 0x80000003
  // doubles to 0x100000006, which wraps to 6 and matches, and the total is still 48 + 3 = 51. A
  // doubled value is even, so the 9 pixels of 3x3 match no length: 4 and 0x80000004 both give 8.
  return {
      {"PP 16x16, no length test", ShortHeader("PP", 16, 16), 0, 1, 774},
      {"PP 16x16 fits exactly", ShortHeader("PP", 16, 16), 774, 1, 774},
      {"PP 16x16 one byte too long", ShortHeader("PP", 16, 16), 773, 0, 0},
      {"width 0", ShortHeader("PP", 0, 16), 0, 0, 0},
      {"height 0", ShortHeader("PP", 16, 0), 0, 0, 0},
      {"width 2049", ShortHeader("PP", 2049, 1), 0, 0, 0},
      {"height 65535", ShortHeader("DC", 1, 65535), 0, 0, 0},
      {"PP largest", ShortHeader("PP", kMax, kMax), 0, 1, kMax * kMax + 518},
      {"DC largest", ShortHeader("DC", kMax, kMax), 0, 1, 2 * kMax * kMax + 6},
      {"pp largest", ShortHeader("pp", kMax, kMax), 0, 1, kMax * kMax / 2 + 38},
      {"pp 3x1 drops the half byte", ShortHeader("pp", 3, 1), 0, 1, 39},
      {"pp 3x3", ShortHeader("pp", 3, 3), 0, 1, 42},
      {"DC 1x1 is 8 bytes", ShortHeader("DC", 1, 1), 0, 1, 8},
      {"Pp refused", ShortHeader("Pp", 4, 4), 0, 0, 0},
      {"pP refused", ShortHeader("pP", 4, 4), 0, 0, 0},
      {"dc refused", ShortHeader("dc", 4, 4), 0, 0, 0},
      {"Dc refused", ShortHeader("Dc", 4, 4), 0, 0, 0},
      {"long8 wants offset 528", LongHeader(true, 4, 4, 48, 16), 0, 0, 0},
      {"long4 wants offset 48", LongHeader(false, 4, 4, 528, 8), 0, 0, 0},
      {"long8 length W*H+1", LongHeader(true, 4, 4, 528, 17), 0, 0, 0},
      {"long8 accepted", LongHeader(true, 4, 4, 528, 16), 0, 1, 16 + 528},
      {"long8 width 2049", LongHeader(true, 2049, 1, 528, 2049), 0, 0, 0},
      {"long4 odd pixel count", LongHeader(false, 3, 3, 48, 4), 0, 0, 0},
      {"long4 odd pixel count, wrapped length", LongHeader(false, 3, 3, 48, 0x80000004u), 0, 0, 0},
      {"long4 3x2", LongHeader(false, 3, 2, 48, 3), 0, 1, 51},
      {"long4 doubling wraps at 2^32", LongHeader(false, 3, 2, 48, 0x80000003u), 0, 1, 51},
      {"long4 too long for available", LongHeader(false, 3, 2, 48, 3), 50, 0, 0},
      {"long4 height 0", LongHeader(false, 2, 0, 48, 0), 0, 0, 0},
      {"almost long8 signature", Bytes{0x00, 0x01, 0x01, 0x01, 0, 4, 0, 4, 0, 0, 2, 0x10, 0, 0, 0, 16}, 0, 0, 0},
      {"almost long4 signature", Bytes{0x00, 0x00, 0x01, 0x10, 0, 2, 0, 2, 0, 0, 0, 48, 0, 0, 0, 2}, 0, 0, 0},
  };
}

TEST(RecognizeImageHeader, FollowsTheFormatTable) {
  for (const HeaderCase& c : Cases()) {
    const Bytes bytes = Padded(c.header);
    ImageHeaderInfo info;
    // A known fill lets the refusal branch below detect a write to any byte of the struct.
    std::memset(&info, 0xA5, sizeof info);
    const int have = RecognizeImageHeader(bytes.data(), c.available, &info);
    EXPECT_EQ(have, c.want) << c.why;
    if (have == 1) {
      EXPECT_EQ(info.totalLength, c.wantTotal) << c.why;
      // A header is long exactly when it starts with a zero byte.
      EXPECT_EQ(info.headerLength, bytes[0] == 0 ? 16u : 6u) << c.why;
    } else {
      ImageHeaderInfo untouched;
      // The same fill over the whole struct keeps padding bytes equal too, which the memcmp needs.
      std::memset(&untouched, 0xA5, sizeof untouched);
      EXPECT_EQ(std::memcmp(&info, &untouched, sizeof info), 0) << c.why << ": written on refusal";
    }
  }
}

TEST(RecognizeImageHeader, ReportsGeometryOfEveryVariant) {
  struct Want {
    fixtures::Variant variant;
    int16_t depth;
    uint32_t header, palette;
  };
  // A palette takes two bytes for each of its 2^depth colours: 16 make 32 bytes, 256 make 512.
  // ShortDC has none, and reports depth 24 although its pixels take two bytes each in the file.
  const Want wants[] = {{fixtures::Variant::ShortPP, 8, 6, 512},
                        {fixtures::Variant::ShortDC, 24, 6, 0},
                        {fixtures::Variant::Shortpp, 4, 6, 32},
                        {fixtures::Variant::Long8, 8, 16, 512},
                        {fixtures::Variant::Long4, 4, 16, 32}};
  for (const Want& want : wants) {
    // Width and height differ, so swapping them would show, and their product 30 is even, as Long4
    // requires.
    const Bytes image = fixtures::MakeImage(want.variant, 6, 5);
    ImageHeaderInfo info;
    // The image's own size is passed as available, so an exact fit must be accepted. A refusal has
    // to end the test here, because info would stay uninitialized.
    ASSERT_EQ(RecognizeImageHeader(image.data(), static_cast<uint32_t>(image.size()), &info), 1)
        << fixtures::VariantName(want.variant);
    EXPECT_EQ(info.width, 6);
    EXPECT_EQ(info.height, 5);
    EXPECT_EQ(info.bitDepth, want.depth);
    EXPECT_EQ(info.headerLength, want.header);
    EXPECT_EQ(info.paletteLength, want.palette);
    EXPECT_EQ(info.totalLength, image.size()) << fixtures::VariantName(want.variant);
    // A block one byte short of the image is refused.
    EXPECT_EQ(RecognizeImageHeader(image.data(), static_cast<uint32_t>(image.size() - 1), nullptr), 0);
  }
}

TEST(RecognizeImageHeader, NullInfoStillAnswers) {
  const Bytes bytes = Padded(ShortHeader("PP", 16, 16));
  EXPECT_EQ(RecognizeImageHeader(bytes.data(), 0, nullptr), 1);
}

// The recognizer must not read a byte past the 16th: a header at the very end of a heap block
// of exactly 16 bytes is read under the sanitizer.
TEST(RecognizeImageHeader, ReadsNoMoreThanSixteenBytes) {
  for (const Bytes& header : {ShortHeader("PP", 16, 16), LongHeader(true, 4, 4, 528, 16),
                              LongHeader(false, 4, 4, 48, 8)}) {
    // The header gets its own allocation because a vector may have spare capacity, where a read of
    // a 17th byte would stay inside the block.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[16]());
    std::memcpy(exact.get(), Padded(header).data(), 16);
    EXPECT_EQ(RecognizeImageHeader(exact.get(), 0, nullptr), 1);
  }
}

TEST(RecognizeImageHeader, NamesTheVariant) {
  // Ties the fixtures' enumeration to the recognizer's; they are separate types, so a new variant
  // needs a row here.
  const std::pair<fixtures::Variant, PictureVariant> variants[] = {
      {fixtures::Variant::ShortPP, PictureVariant::Short8}, {fixtures::Variant::ShortDC, PictureVariant::Direct},
      {fixtures::Variant::Shortpp, PictureVariant::Short4}, {fixtures::Variant::Long8, PictureVariant::Long8},
      {fixtures::Variant::Long4, PictureVariant::Long4}};
  for (const auto& variant : variants) {
    const Bytes image = fixtures::MakeImage(variant.first, 4, 2);
    ImageHeaderInfo info;
    ASSERT_EQ(RecognizeImageHeader(image.data(), 0, &info), 1);
    EXPECT_EQ(info.variant, variant.second) << fixtures::VariantName(variant.first);
    EXPECT_STREQ(TraitsOf(info.variant).name, fixtures::VariantName(variant.first));
  }
}

TEST(WritePictureHeader, WritesTheHeadersOfTheFormatsTable) {
  struct Case {
    PictureVariant variant;
    uint32_t width, height;
    Bytes want;           // written out by hand
    uint32_t wantLength;  // of the whole picture
  };
  // The values make byte order visible: width 0x102 must come out as 1, 2. In the long headers the
  // last two fields are the pixel offset and pixel length: 2048x2 gives 0x210 = 16 + 512 and
  // 0x1000 = 4096, and 5x2 at half a byte a pixel gives 48 and 5.
  const Case cases[] = {
      {PictureVariant::Short8, 3, 2, {'P', 'P', 0, 3, 0, 2}, 6 + 512 + 6},
      {PictureVariant::Direct, 0x102, 1, {'D', 'C', 1, 2, 0, 1}, 6 + 2 * 258},
      {PictureVariant::Short4, 3, 3, {'p', 'p', 0, 3, 0, 3}, 6 + 32 + 4},
      {PictureVariant::Long8, 2048, 2, {0, 1, 1, 0, 8, 0, 0, 2, 0, 0, 2, 0x10, 0, 0, 0x10, 0}, 16 + 512 + 4096},
      {PictureVariant::Long4, 5, 2, {0, 0, 0, 0x10, 0, 5, 0, 2, 0, 0, 0, 48, 0, 0, 0, 5}, 16 + 32 + 5},
  };
  for (const Case& c : cases) {
    // One byte more than the longest header, so that out[length] exists even after a 16-byte one.
    uint8_t out[17];
    std::memset(out, 0xA5, sizeof out);
    const uint32_t length = WritePictureHeader(c.variant, c.width, c.height, out);
    EXPECT_EQ(length, c.want.size()) << TraitsOf(c.variant).name;
    EXPECT_TRUE(std::equal(c.want.begin(), c.want.end(), out)) << TraitsOf(c.variant).name;
    // The byte after the header must still hold the fill. This has to be checked before the rest
    // of the buffer is zeroed for the recognizer.
    EXPECT_EQ(out[length], 0xA5) << TraitsOf(c.variant).name << ": wrote past the header";
    EXPECT_EQ(PictureLength(c.variant, c.width, c.height), c.wantLength) << TraitsOf(c.variant).name;
    // The recognizer takes what the writer writes, for exactly that length.
    std::memset(out + length, 0, 16 - length);
    ImageHeaderInfo info;
    // The available length is nonzero here, so the length test is on and the whole picture must
    // fit exactly.
    ASSERT_EQ(RecognizeImageHeader(out, c.wantLength, &info), 1) << TraitsOf(c.variant).name;
    EXPECT_EQ(info.totalLength, c.wantLength);
  }
}

}  // namespace
