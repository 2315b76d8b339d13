// kvr_encode's choices and refusals, and kvr_encode_indexed's exact pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "kvr_fixtures.h"
#include "libkvr_test_support.h"

using libkvr_test::Bytes;
using libkvr_test::Encode;
using libkvr_test::Encoded;
using libkvr_test::Pixels;
using libkvr_test::PictureOfWords;

namespace {

// Each case pins one side of a palette limit: 16 words still fit the 4-bit variant and 17 need the
// 8-bit one, while 256 fit 8 bits and 257 fall through to direct colour. No case may be quantised,
// since automatic choice has to move to a deeper variant before it gives up a colour.
TEST(Encode, AutoTakesTheSmallestDepthThatKeepsEveryColour) {
  struct Case {
    uint32_t words;
    uint32_t width, height;
    kvr_variant want;
  };
  // The 4 x 4 case has exactly as many pixels as words, so each word occurs once. The 33 x 7 cases
  // have 231 pixels, an odd count, in which 4-bit packing leaves the last index out.
  const Case cases[] = {
      {1, 1, 1, KVR_VARIANT_pp},    {16, 4, 4, KVR_VARIANT_pp},   {16, 33, 7, KVR_VARIANT_pp},
      {17, 33, 7, KVR_VARIANT_PP},  {256, 64, 9, KVR_VARIANT_PP}, {257, 64, 9, KVR_VARIANT_DC},
      {0, 300, 200, KVR_VARIANT_DC},
  };
  for (const Case& c : cases) {
    const Encoded encoded = Encode(PictureOfWords(c.width, c.height, c.words, c.words), KVR_VARIANT_AUTO);
    ASSERT_EQ(encoded.error, KVR_OK) << kvr_strerror(encoded.error);
    EXPECT_EQ(encoded.result.variant, c.want) << c.words << " words: have " << kvr_variant_name(encoded.result.variant);
    EXPECT_EQ(encoded.result.quantised, 0) << c.words << " words";
    // With 0 words every pixel is a random colour, so the number of distinct words is not known
    // beforehand and only the variant, the quantised flag and the size are checked.
    if (c.words != 0) {
      EXPECT_EQ(encoded.result.colours, c.words) << c.words << " words";
    }
    // The size is asked for the wanted variant, not the one reported, so a picture written in
    // another layout fails here even if its result names the right variant.
    size_t size = 0;
    ASSERT_EQ(kvr_picture_size(c.want, c.width, c.height, &size), KVR_OK);
    EXPECT_EQ(encoded.bytes.size(), size) << c.words << " words";
  }
}

TEST(Encode, AutoCountsWordsNotColours) {
  // 45 different colours that all lie within one level of 5 colour words: 4-bit suffices.
  Pixels image;
  image.width = 300;
  image.height = 1;
  for (uint32_t k = 0; k < 300; ++k) {
    // Red is the base itself, one of 40, 72, 104, 136 and 168, while green and blue each run
    // through -1, 0 and +1 around it, which gives 5 x 3 x 3 = 45 colours repeating every 45
    // pixels. Pixel 0 is (40, 39, 39), pixel 22 is (104, 104, 104) and pixel 44 is (168, 169,
    // 169).
    const uint8_t base = static_cast<uint8_t>(8 * 4 * (k % 5) + 40);
    image.rgb.insert(image.rgb.end(), {base, static_cast<uint8_t>(base + k / 5 % 3 - 1),
                                       static_cast<uint8_t>(k / 15 % 3 + base - 1)});
  }
  const Encoded encoded = Encode(image, KVR_VARIANT_AUTO);
  ASSERT_EQ(encoded.error, KVR_OK);
  EXPECT_EQ(encoded.result.variant, KVR_VARIANT_pp);
  EXPECT_EQ(encoded.result.colours, 5u);
}

// Every output starts with a marker value that must survive the call, so a refusal has to come
// before the pointer, the size or the colour count is stored.
TEST(Encode, RefusesWhatNoKvrPictureCanHoldAndWritesNothing) {
  struct Case {
    uint32_t width, height;
    kvr_variant variant;
    kvr_format format;
    kvr_error want;
  };
  const Case cases[] = {
      {2049, 1, KVR_VARIANT_AUTO, KVR_FORMAT_RGB8, KVR_ESIZE},   {1, 2049, KVR_VARIANT_DC, KVR_FORMAT_RGB8, KVR_ESIZE},
      {0, 5, KVR_VARIANT_PP, KVR_FORMAT_RGB8, KVR_ESIZE},        {3, 3, KVR_VARIANT_LONG4, KVR_FORMAT_RGB8, KVR_EODD},
      {1, 1, KVR_VARIANT_LONG4, KVR_FORMAT_RGBA8, KVR_EODD},     {2, 2, static_cast<kvr_variant>(6), KVR_FORMAT_RGB8, KVR_EINVAL},
      {2, 2, KVR_VARIANT_PP, KVR_FORMAT_INDEX8, KVR_EFORMAT},
  };
  for (const Case& c : cases) {
    // Four bytes a pixel cover RGBA8, the widest format in the table. A width of 0 counts as 1 so
    // that the buffer is not empty, and the side is then the only thing wrong with that case.
    const Bytes pixels(4 * size_t{c.width == 0 ? 1 : c.width} * c.height, 100);
    const kvr_encode_options options{c.variant, 0, 0, nullptr, nullptr};
    // This address is only compared, never read through or freed.
    void* out = reinterpret_cast<void*>(0x5A5A);
    size_t size = 77;
    kvr_encode_result result{KVR_VARIANT_AUTO, 7, 77};
    EXPECT_EQ(kvr_encode(pixels.data(), c.width, c.height, c.format, &options, &out, &size, &result), c.want)
        << c.width << " x " << c.height;
    EXPECT_EQ(out, reinterpret_cast<void*>(0x5A5A));
    EXPECT_EQ(size, 77u);
    EXPECT_EQ(result.colours, 77u);
  }
}

// The middle pixel works out as 200 x 128 / 255 = 100.4, 100 x 128 / 255 = 50.2 and 50 x 128 / 255
// = 25.1, hence (100, 50, 25). Direct colour is forced so that no palette choice comes between the
// blended colour and its word.
TEST(Encode, RgbaIsFlattenedOntoBlackByItsAlpha) {
  // (200, 100, 50) at alpha 255, 128 and 0: worked out by hand, channel × alpha / 255 rounded.
  const Bytes rgba = {200, 100, 50, 255, 200, 100, 50, 128, 200, 100, 50, 0};
  void* out = nullptr;
  size_t size = 0;
  const kvr_encode_options options{KVR_VARIANT_DC, 0, 0, nullptr, nullptr};
  ASSERT_EQ(kvr_encode(rgba.data(), 3, 1, KVR_FORMAT_RGBA8, &options, &out, &size, nullptr), KVR_OK);
  const std::vector<Rgb8> shown = libkvr_test::DecodedColours(libkvr_test::Take(out, size));
  // The size has to be asserted before the loop, because DecodedColours returns an empty vector on
  // failure.
  ASSERT_EQ(shown.size(), 3u);
  const Rgb8 want[] = {WidenColourWord(NearestColourWord(Rgb8{200, 100, 50})),
                       WidenColourWord(NearestColourWord(Rgb8{100, 50, 25})), Rgb8{0, 0, 0}};
  for (size_t k = 0; k < 3; ++k) EXPECT_TRUE(shown[k] == want[k]) << "pixel " << k;
}

TEST(EncodeIndexed, WritesTheIndexesAndPaletteExactly) {
  // A 3 x 3 picture of 4-bit indexes into a palette of three widened colours: decoded, it gives
  // back the indexes and the palette; its last index is not stored and shows entry 0.
  kvr_palette palette = {};
  palette.count = 3;
  // The colours are widened words so that mapping them back to words loses nothing, and the
  // decoded palette can be compared byte for byte.
  const Rgb8 colours[] = {WidenColourWord(0x7C00), WidenColourWord(0x03E0), WidenColourWord(0x801F)};
  for (uint32_t k = 0; k < 3; ++k) {
    palette.rgb[k][0] = colours[k].red;
    palette.rgb[k][1] = colours[k].green;
    palette.rgb[k][2] = colours[k].blue;
  }
  // Two indexes share a byte, the earlier one in the high half: 0,1 gives 0x01, then 2,2 gives
  // 0x22, 1,0 gives 0x10 and 1,1 gives 0x11. The ninth index, 2, has no partner and is dropped.
  const uint8_t indexes[9] = {0, 1, 2, 2, 1, 0, 1, 1, 2};
  size_t size = 0;
  ASSERT_EQ(kvr_picture_size(KVR_VARIANT_pp, 3, 3, &size), KVR_OK);
  EXPECT_EQ(size, 6u + 32 + 4);
  // One spare byte behind the picture shows whether the writer runs past the size it was given.
  Bytes picture(size + 1, 0xA5);
  ASSERT_EQ(kvr_encode_indexed(indexes, 3, 3, &palette, KVR_VARIANT_pp, picture.data(), size), KVR_OK);
  EXPECT_EQ(picture[size], 0xA5) << "wrote past the picture";
  // The header, the first two palette words, the pixel bytes: by hand.
  const Bytes head = {'p', 'p', 0, 3, 0, 3, 0x7C, 0x00, 0x03, 0xE0};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), picture.begin()));
  const Bytes pixelBytes = {0x01, 0x22, 0x10, 0x11};
  // The pixel bytes start at 38, after 6 bytes of header and 16 palette words of 2 bytes, although
  // only 3 entries were supplied.
  EXPECT_TRUE(std::equal(pixelBytes.begin(), pixelBytes.end(), picture.begin() + 38));

  Bytes decoded(9);
  kvr_palette back;
  ASSERT_EQ(kvr_decode(picture.data(), size, KVR_FORMAT_INDEX8, decoded.data(), decoded.size(), nullptr, &back), KVR_OK);
  EXPECT_TRUE(std::equal(indexes, indexes + 8, decoded.begin()));
  EXPECT_EQ(decoded[8], 0) << "the last index of an odd 4-bit picture";
  // The reader reports all 16 slots of the 4-bit palette, not the 3 that were passed in; only
  // those 3 are compared below.
  EXPECT_EQ(back.count, 16u);
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(0, std::memcmp(back.rgb[k], palette.rgb[k], 3)) << "entry " << k;
}

TEST(EncodeIndexed, RefusesWhatTheVariantCannotHold) {
  kvr_palette palette = {};
  palette.count = 16;
  // Index 16 is the first value past a 16-entry palette. Just the 2 x 2 case reaches it, so the
  // narrower cases are refused for their own reason.
  const uint8_t indexes[4] = {0, 15, 16, 1};
  Bytes out(600);
  struct Case {
    const char* why;
    uint32_t width, height;
    kvr_variant variant;
    uint32_t paletteCount;
    size_t outSize;
    kvr_error want;
  };
  // In the last case the picture needs 6 + 512 + 2 = 520 bytes and is offered 519; the 600 bytes
  // given elsewhere rule out a size refusal.
  const Case cases[] = {
      {"an index past the palette", 2, 2, KVR_VARIANT_pp, 16, 600, KVR_EPALETTE},
      {"a palette larger than the variant's", 2, 1, KVR_VARIANT_LONG4, 17, 600, KVR_EPALETTE},
      {"direct colour has no palette", 1, 1, KVR_VARIANT_DC, 16, 600, KVR_EINVAL},
      {"auto is no variant to write", 1, 1, KVR_VARIANT_AUTO, 16, 600, KVR_EINVAL},
      {"long4 of an odd count", 1, 1, KVR_VARIANT_LONG4, 16, 600, KVR_EODD},
      {"a side of 0", 0, 1, KVR_VARIANT_PP, 16, 600, KVR_ESIZE},
      {"one byte short", 2, 1, KVR_VARIANT_PP, 256, 519, KVR_EBUFSIZ},
  };
  for (const Case& c : cases) {
    palette.count = c.paletteCount;
    // Refilled for each case, so that a write made by one case cannot be blamed on the next.
    std::fill(out.begin(), out.end(), 0xA5);
    EXPECT_EQ(kvr_encode_indexed(indexes, c.width, c.height, &palette, c.variant, out.data(), c.outSize), c.want)
        << c.why;
    EXPECT_EQ(out[0], 0xA5) << c.why << ": written on failure";
  }
  // The last index of an odd 4-bit picture is not stored, and not checked.
  palette.count = 16;
  // Three pixels store one byte, 0x12; the 200 would be far outside the palette if it were looked
  // at.
  const uint8_t odd[3] = {1, 2, 200};
  EXPECT_EQ(kvr_encode_indexed(odd, 3, 1, &palette, KVR_VARIANT_pp, out.data(), out.size()), KVR_OK);
}

}  // namespace
