// libkvr's pixels held to Meran's: every sample picture and more shapes, from memory and from a
// file, in every format, and every entry of every sample pack decoded from the pack.
#include <gtest/gtest.h>

#include "kvr_fixtures.h"
#include "libkvr_test_support.h"
#include "meran_view.h"

using libkvr_test::Bytes;
using libkvr_test::MeranView;

namespace {

// What libkvr decodes of a picture, in each format.
struct LibraryView {
  kvr_error error = KVR_OK;
  kvr_picture_info info = {};
  kvr_palette palette = {};
  // indexes stays empty for direct colour, and all three stay empty when the first decode fails.
  Bytes rgb, rgba, indexes;
};

// Decodes once per format. The first call alone fills info and palette and decides the error; the
// later ones pass null for both and are expected to succeed once it has.
LibraryView Decode(const Bytes& picture) {
  LibraryView view;
  void* out = nullptr;
  size_t size = 0;
  view.error = kvr_decode_alloc(picture.data(), picture.size(), KVR_FORMAT_RGB8, &out, &size, &view.info, &view.palette);
  if (view.error != KVR_OK) return view;
  view.rgb = libkvr_test::Take(out, size);
  EXPECT_EQ(kvr_decode_alloc(picture.data(), picture.size(), KVR_FORMAT_RGBA8, &out, &size, nullptr, nullptr), KVR_OK);
  view.rgba = libkvr_test::Take(out, size);
  if (view.info.depth != 24) {
    EXPECT_EQ(kvr_decode_alloc(picture.data(), picture.size(), KVR_FORMAT_INDEX8, &out, &size, nullptr, nullptr),
              KVR_OK);
    view.indexes = libkvr_test::Take(out, size);
  }
  return view;
}

// Everything libkvr decoded is what Meran showed.
void ExpectSame(const LibraryView& have, const MeranView& want, const std::string& why) {
  // A failed ASSERT here leaves this helper and not the test, so the calling loop goes on to its
  // next picture.
  ASSERT_EQ(want.rc, 0) << why << ": Meran refuses";
  ASSERT_EQ(have.error, KVR_OK) << why << ": " << kvr_strerror(have.error);
  EXPECT_EQ(have.info.width, want.width) << why;
  EXPECT_EQ(have.info.height, want.height) << why;
  EXPECT_EQ(have.info.depth, static_cast<uint32_t>(want.depth)) << why;
  // The sizes have to hold before the loop, because std::equal reads 3 or 4 bytes per pixel from
  // these buffers without checking their ends.
  ASSERT_EQ(have.rgb.size(), 3 * want.colours.size()) << why;
  ASSERT_EQ(have.rgba.size(), 4 * want.colours.size()) << why;
  for (size_t k = 0; k < want.colours.size(); ++k) {
    const Rgb8 c = want.colours[k];
    // The alpha byte is 255 for each pixel, whatever the flag bit of its colour word.
    const Bytes rgb = {c.red, c.green, c.blue}, rgba = {c.red, c.green, c.blue, 255};
    ASSERT_TRUE(std::equal(rgb.begin(), rgb.end(), have.rgb.begin() + 3 * k)) << why << ": RGB8 pixel " << k;
    ASSERT_TRUE(std::equal(rgba.begin(), rgba.end(), have.rgba.begin() + 4 * k)) << why << ": RGBA8 pixel " << k;
  }
  // For direct colour both lists are expected to be empty.
  EXPECT_EQ(have.indexes, want.indexes) << why << ": indexes";
  ASSERT_EQ(have.palette.count, want.palette.size()) << why;
  for (size_t k = 0; k < want.palette.size(); ++k) {
    const Rgb8 c = want.palette[k];
    EXPECT_TRUE(have.palette.rgb[k][0] == c.red && have.palette.rgb[k][1] == c.green && have.palette.rgb[k][2] == c.blue)
        << why << ": palette entry " << k;
  }
}

std::vector<fixtures::NamedBytes> Pictures() {
  std::vector<fixtures::NamedBytes> pictures = fixtures::SampleImages();
  // Three of these have an odd number of pixels (35, 99 and 31) and two an even one (18 and 128),
  // so 4-bit pictures are met with and without a pixel left over.
  const uint32_t shapes[][2] = {{7, 5}, {2, 9}, {33, 3}, {64, 2}, {1, 31}};
  for (fixtures::Variant variant : fixtures::kAllVariants) {
    for (const auto& shape : shapes) {
      // A long 4-bit picture stores half its pixel count as bytes and must double back to width x
      // height, which an odd count cannot do.
      if (variant == fixtures::Variant::Long4 && shape[0] * shape[1] % 2 == 1) continue;
      pictures.push_back({std::string(fixtures::VariantName(variant)) + " " + libkvr_test::ShapeName(shape[0], shape[1]),
                          fixtures::MakeImage(variant, shape[0], shape[1], shape[0] * 3 + shape[1])});
    }
  }
  return pictures;
}

TEST(DecodeAgainstMeran, EveryPictureFromMemoryAndFromAFile) {
  int n = 0;
  for (const fixtures::NamedBytes& picture : Pictures()) {
    // Meran reads 16 bytes of a block at least: the smallest pictures go with zeros after them.
    Bytes block = picture.bytes;
    if (block.size() < 16) block.resize(16, 0);
    // libkvr gets the picture as it is, without the zeros, so its handling of very short input is
    // tested while Meran still has its 16 bytes.
    ExpectSame(Decode(picture.bytes), libkvr_test::MeranOfMemory(block), picture.name + " from memory");
    const std::string path = libkvr_test::FileOf("decode" + std::to_string(n++) + ".kvr", block);
    void* out = nullptr;
    size_t size = 0;
    kvr_picture_info info;
    ASSERT_EQ(kvr_decode_file(path.c_str(), KVR_FORMAT_RGB8, &out, &size, &info, nullptr), KVR_OK) << picture.name;
    EXPECT_TRUE(libkvr_test::Take(out, size) == Decode(picture.bytes).rgb) << picture.name << " from a file";
    // The file holds the padded block, yet length must be the picture's own size: zeros behind a
    // picture are not part of it.
    EXPECT_EQ(info.length, picture.bytes.size()) << picture.name;
  }
}

TEST(DecodeAgainstMeran, WhatMeranRefusesLibkvrRefuses) {
  const Bytes pp = fixtures::MakeImage(fixtures::Variant::ShortPP, 5, 5);
  struct Case {
    const char* why;
    Bytes bytes;
    kvr_error want;
  };
  const Case cases[] = {
      {"no header", Bytes(64, 0xEE), KVR_ENOTKVR},
      {"a side over 2048", fixtures::ShortHeader("DC", 2049, 1), KVR_ENOTKVR},
      {"one byte short", Bytes(pp.begin(), pp.end() - 1), KVR_ETRUNCATED},
      {"only the header", Bytes(pp.begin(), pp.begin() + 16), KVR_ETRUNCATED},
  };
  for (const Case& c : cases) {
    Bytes block = c.bytes;
    // Lengthens short blocks and never cuts longer ones. The type is spelled out because size()
    // and 16 differ in type and std::max needs one.
    block.resize(std::max<size_t>(block.size(), 16), 0);
    // Meran answers 3 for each of these, where libkvr tells a missing header from a picture that
    // ends early.
    EXPECT_EQ(libkvr_test::MeranOfMemory(block).rc, 3) << c.why;
    EXPECT_EQ(Decode(c.bytes).error, c.want) << c.why;
  }
}

TEST(DecodeAgainstMeran, EveryEntryOfEverySamplePackAsMeranDecodesItFromThePack) {
  int n = 0;
  for (const fixtures::NamedBytes& pack : fixtures::SamplePacks()) {
    const std::string path = libkvr_test::FileOf("entries" + std::to_string(n++) + ".kvr", pack.bytes);
    kvr_pack* opened = nullptr;
    ASSERT_EQ(kvr_pack_open_file(path.c_str(), &opened), KVR_OK) << pack.name;
    for (size_t k = 0; k < kvr_pack_count(opened); ++k) {
      const std::string why = pack.name + ", entry " + std::to_string(k);
      kvr_entry entry;
      ASSERT_EQ(kvr_pack_entry(opened, k, &entry), KVR_OK) << why;
      LibraryView have;
      void* out = nullptr;
      size_t size = 0;
      // Taken from the entry's description and not from a decode, so ExpectSame also holds what
      // kvr_pack_entry says of the sides and depth to Meran.
      have.info = entry.picture;
      have.error = kvr_pack_decode_alloc(opened, k, KVR_FORMAT_RGB8, &out, &size, &have.palette);
      if (have.error == KVR_OK) have.rgb = libkvr_test::Take(out, size);
      if (have.error == KVR_OK) {
        // size is the RGB8 length, so size / 3 is the pixel count: 18 bytes are 6 pixels, which
        // need 24 as RGBA8 and 6 as indexes. These two go into buffers of the caller's, so both
        // ways of decoding from a pack are covered.
        have.rgba.resize(size / 3 * 4);
        EXPECT_EQ(kvr_pack_decode(opened, k, KVR_FORMAT_RGBA8, have.rgba.data(), have.rgba.size(), nullptr), KVR_OK);
        if (entry.picture.depth != 24) {
          have.indexes.resize(size / 3);
          EXPECT_EQ(kvr_pack_decode(opened, k, KVR_FORMAT_INDEX8, have.indexes.data(), have.indexes.size(), nullptr),
                    KVR_OK);
        }
      }
      // Meran reads the same file at the position libkvr gave, so a wrong position shows as a
      // refusal or as other pixels. An error left in have is reported there too.
      ExpectSame(have, libkvr_test::MeranOfFile(path, entry.position), why);
    }
    kvr_pack_close(opened);
  }
}

}  // namespace
