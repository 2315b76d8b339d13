// kvr thumbnail: the sizes its help gives, area averaging down and whole-pixel enlargement up to
// 4x, a pack as a sheet of its first entries, OUTPUT written in place as a file manager needs it,
// and what it refuses.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <cstdio>

#include "kvr_fixtures.h"
#include "kvr_tool.h"
#include "meran_reference.h"
#include "png_read.h"

using fixtures::Bytes;
using fixtures::MakeImage;
using fixtures::Variant;
using kvr_test::DecodedPng;
using kvr_test::Rgb;
using kvr_test::RunKvr;

namespace {

// Its checks do not stop the test. If the file cannot be opened, the picture comes back with width
// and height 0, and the caller's own size checks fail too.
DecodedPng ReadThumbnail(const std::string& path) {
  DecodedPng png;
  std::string error;
  EXPECT_TRUE(kvr_test::ReadPng(path, &png, &error)) << error;
  EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_RGB);
  return png;
}

// The size is the longest side allowed, 256 unless given. For 300 x 100 at 128 the short side is
// 100 x 128 / 300 = 42.67, rounded to 43. For 101 x 76 at 256, twice the width is 202 and three
// times is 303, so the factor is 2.
TEST(Thumbnail, HasTheSizeItsHelpGives) {
  const std::string folder = kvr_test::TestFolder();
  struct Case {
    Variant variant;
    uint32_t width, height;
    std::vector<std::string> options;
    // The expected size of the thumbnail, against `width` and `height` for the picture it is made
    // from.
    uint32_t wantWidth, wantHeight;
    const char* why;
  } cases[] = {
      {Variant::ShortPP, 320, 200, {}, 256, 160, "scaled down to 256 by default"},
      {Variant::ShortDC, 300, 100, {"--size", "128"}, 128, 43, "scaled down, the short side rounded"},
      {Variant::Long8, 1, 2048, {"-s", "64"}, 1, 64, "never thinner than a pixel"},
      {Variant::Shortpp, 101, 76, {}, 202, 152, "enlarged by 2, the most that fits in 256"},
      {Variant::ShortDC, 2, 2, {}, 8, 8, "enlarged by 4 at most"},
      {Variant::Long4, 64, 2, {"--size=256"}, 256, 8, "enlarged by exactly 4"},
      {Variant::ShortPP, 200, 200, {}, 200, 200, "as it is when 2x would not fit"},
  };
  // Every case writes the same in.kvr and out.png. From the second on the output already exists,
  // and the command has to replace its content without --force.
  for (const Case& c : cases) {
    kvr_test::WriteIn(folder, "in.kvr", MakeImage(c.variant, c.width, c.height, 3));
    std::vector<std::string> args = {"thumbnail", "in.kvr", "out.png"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const kvr_test::Run run = RunKvr(args, folder);
    ASSERT_EQ(run.exitCode, 0) << c.why << ": " << run.err;
    // Success prints nothing, unlike the other commands, which end with a summary.
    EXPECT_EQ(run.out, "") << c.why;
    const DecodedPng png = ReadThumbnail(folder + "/out.png");
    EXPECT_EQ(png.width, c.wantWidth) << c.why;
    EXPECT_EQ(png.height, c.wantHeight) << c.why;
  }
}

TEST(Thumbnail, EnlargesWholePixelsAndScalesDownByAreaAveraging) {
  const std::string folder = kvr_test::TestFolder();
  const Bytes small = MakeImage(Variant::Shortpp, 5, 3, 7);
  kvr_test::WriteIn(folder, "small.kvr", small);
  // 20 is exactly 4 times the width of 5, so the largest enlargement fits and the result is 20 x
  // 12.
  ASSERT_EQ(RunKvr({"thumbnail", "small.kvr", "small.png", "--size", "20"}, folder).exitCode, 0);
  const DecodedPng large = ReadThumbnail(folder + "/small.png");
  const kvr_test::MeranBitmap want = kvr_test::DecodeWithMeran(small);
  ASSERT_EQ(large.width, 20u);  // 4x: each pixel a 4 x 4 square
  // Counts the wrong pixels so that only the first three are reported, and a wholly wrong picture
  // does not flood the log.
  int wrong = 0;
  for (uint32_t y = 0; y < large.height; ++y) {
    for (uint32_t x = 0; x < large.width; ++x) {
      // Integer division maps each 4 x 4 square back to its source pixel: columns 4 to 7 all come
      // from column 1.
      if (!(large.Colour(x, y) == want.Colour(x / 4, y / 4)) && ++wrong <= 3) ADD_FAILURE() << "(" << x << ", " << y << ")";
    }
  }
  // A 256 x 2 PP picture of black and white columns: any filter but the average gives black or
  // white, the average of a pair the grey 124.
  Bytes stripes = fixtures::ShortHeader("PP", 256, 2);
  // 256 slots of two bytes each. Slot 0 stays zero for black, and bytes 2 and 3 are slot 1, the
  // white.
  Bytes palette(512, 0);
  palette[2] = 0x7F;
  palette[3] = 0xFF;
  stripes.insert(stripes.end(), palette.begin(), palette.end());
  // The width is even, so both rows start with black and the stripes run straight down. With an
  // odd width this would make a chequerboard.
  for (uint32_t k = 0; k < 512; ++k) stripes.push_back(static_cast<uint8_t>(k % 2));
  kvr_test::WriteIn(folder, "stripes.kvr", stripes);
  ASSERT_EQ(RunKvr({"thumbnail", "stripes.kvr", "stripes.png", "--size", "128"}, folder).exitCode, 0);
  const DecodedPng down = ReadThumbnail(folder + "/stripes.png");
  // 256 x 2 halves to 128 x 1, so each pixel averages a 2 x 2 block of two black and two white
  // ones.
  ASSERT_EQ(down.width, 128u);
  ASSERT_EQ(down.height, 1u);
  for (uint32_t x = 0; x < 128; ++x) EXPECT_TRUE(down.Colour(x, 0) == (Rgb{124, 124, 124})) << x;
}

TEST(Thumbnail, EveryCompressionWritesTheSamePixels) {
  const std::string folder = kvr_test::TestFolder();
  kvr_test::WriteIn(folder, "dc.kvr", MakeImage(Variant::ShortDC, 45, 30, 3));
  // At size 90 the 45 x 30 picture is enlarged by exactly 2, the width checked in the loop.
  ASSERT_EQ(RunKvr({"thumbnail", "dc.kvr", "default.png", "--size", "90"}, folder).exitCode, 0);
  // Kept in memory, because the round for "default" writes to default.png again.
  const DecodedPng want = ReadThumbnail(folder + "/default.png");
  for (const std::string compression : {"fast", "default", "best"}) {
    const std::string name = compression + ".png";
    const kvr_test::Run run = RunKvr({"thumbnail", "dc.kvr", name, "--size", "90", "--compression", compression}, folder);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const DecodedPng have = ReadThumbnail(folder + "/" + name);
    EXPECT_EQ(have.width, 90u) << compression;
    // The decoded samples are compared and not the files, whose bytes may well differ with the
    // compression.
    EXPECT_TRUE(have.samples == want.samples) << compression;
  }
}

// Six entries are packed but only four have a cell, so the test also covers a pack with more
// entries than the sheet shows.
TEST(Thumbnail, ShowsAPackAsASheetOfItsFirstEntries) {
  const std::string folder = kvr_test::TestFolder();
  fixtures::PackBuilder pack;
  for (uint32_t i = 0; i < 6; ++i) pack.Add(MakeImage(Variant::ShortDC, 10, 10, i + 1));
  pack.Gap(256);
  kvr_test::WriteIn(folder, "six.kvr", pack.bytes());
  ASSERT_EQ(RunKvr({"thumbnail", "six.kvr", "six.png", "--size", "128"}, folder).exitCode, 0);
  const DecodedPng png = ReadThumbnail(folder + "/six.png");
  // 2 x 2 cells of 58 pixels, 4 apart and from the edges: the first four entries, each
  // enlarged 4x to 40 x 40 and centred in its cell.
  ASSERT_EQ(png.width, 128u);
  ASSERT_EQ(png.height, 128u);
  for (size_t entry = 0; entry < 4; ++entry) {
    // Cuts the entry out of the pack by its recorded place, so the reference decoder sees a single
    // picture.
    const Bytes picture(pack.bytes().begin() + pack.entries()[entry].position,
                        pack.bytes().begin() + pack.entries()[entry].position + pack.entries()[entry].length);
    const kvr_test::MeranBitmap want = kvr_test::DecodeWithMeran(picture);
    // Cells are 58 + 4 = 62 apart, and a 40-pixel picture in a 58-pixel cell leaves (58 - 40) / 2
    // = 9 on each side. Entry 3, in the second column and row, starts at 4 + 62 + 9 = 75 both
    // ways.
    const uint32_t left = 4 + static_cast<uint32_t>(entry % 2) * 62 + 9, top = 4 + static_cast<uint32_t>(entry / 2) * 62 + 9;
    EXPECT_TRUE(png.Colour(left, top) == want.Colour(0, 0)) << "entry " << entry;
    // Offset 39 is the last of the 40 enlarged pixels and belongs to source pixel 39 / 4 = 9. With
    // the first corner it fixes both the place and the scale.
    EXPECT_TRUE(png.Colour(left + 39, top + 39) == want.Colour(9, 9)) << "entry " << entry;
  }
  // The corner lies in the 4-pixel margin, so this is the background colour.
  EXPECT_TRUE(png.Colour(0, 0) == (Rgb{24, 24, 24}));
}

TEST(Thumbnail, WritesOutputInPlaceAsAFileManagerNeedsIt) {
  const std::string folder = kvr_test::TestFolder();
  kvr_test::WriteIn(folder, "in.kvr", MakeImage(Variant::ShortPP, 30, 20, 2));
  // The file manager's file: there already, held open, named for another format.
  const std::string out = kvr_test::WriteIn(folder, "thumb.jpg", Bytes(1000, 'x'));
  // The inode number tells the two ways of writing apart: writing into the file keeps it, while
  // renaming a new file over it brings another.
  struct stat before;
  ASSERT_EQ(stat(out.c_str(), &before), 0);
  // Opened before the run and not read until after it, so the position is still 0 and the first
  // read gets whatever the file holds then.
  FILE* held = std::fopen(out.c_str(), "rb");
  ASSERT_NE(held, nullptr);
  const kvr_test::Run run = RunKvr({"thumbnail", "in.kvr", "thumb.jpg"}, folder);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  struct stat after;
  ASSERT_EQ(stat(out.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "replaced, not written in place";
  unsigned char signature[8] = {};
  // A reader that opened the file earlier must see the new content through its own handle. Had the
  // file been replaced, this would still read the old x bytes.
  EXPECT_EQ(std::fread(signature, 1, 8, held), 8u);
  EXPECT_EQ(png_sig_cmp(signature, 0, 8), 0) << "the descriptor held open does not read a PNG file";
  std::fclose(held);
  // 30 x 20 enlarged by 4 is 120 x 80, within the default of 256. The .jpg name has no effect: the
  // content is a PNG.
  EXPECT_EQ(ReadThumbnail(out).width, 30u * 4);
}

TEST(Thumbnail, RefusesWhatItCannotShow) {
  const std::string folder = kvr_test::TestFolder();
  const Bytes picture = MakeImage(Variant::ShortDC, 20, 20, 1);
  // The whole picture is 6 + 2 x 20 x 20 = 806 bytes, so the header is intact and the pixels stop
  // early.
  kvr_test::WriteIn(folder, "cut.kvr", Bytes(picture.begin(), picture.begin() + 300));
  kvr_test::WriteIn(folder, "text.kvr", Bytes(100, 'a'));
  kvr_test::WriteIn(folder, "in.kvr", picture);
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    // Left empty for the usage errors, where only the exit code is checked: 2 for a wrong command
    // line, against 1 for a file that cannot be used.
    std::string err;
  } cases[] = {
      {{"thumbnail", "text.kvr", "out.png"}, 1, "kvr: text.kvr: neither a KVR picture nor a KVR pack\n"},
      {{"thumbnail", "cut.kvr", "out.png"}, 1, "kvr: cut.kvr: the picture runs past the end of its bytes\n"},
      {{"thumbnail", "nothere.kvr", "out.png"}, 1, "kvr: nothere.kvr: cannot open: No such file or directory\n"},
      {{"thumbnail", "in.kvr", "./in.kvr"}, 1, "kvr: ./in.kvr: the output would replace the input in.kvr\n"},
      {{"thumbnail", "in.kvr", "out.png", "--size", "0"}, 2, ""},
      {{"thumbnail", "in.kvr"}, 2, ""},
  };
  for (const Case& c : cases) {
    const kvr_test::Run run = RunKvr(c.args, folder);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args[1];
    if (!c.err.empty()) {
      EXPECT_EQ(run.err, c.err) << c.args[1];
    }
  }
  // The listing covers all the cases at once: none of them may leave an out.png, not even an empty
  // one.
  EXPECT_EQ(kvr_test::Names(folder), (std::vector<std::string>{"cut.kvr", "in.kvr", "text.kvr"}));
  // Guards the case that names the input as its own output with another spelling, ./in.kvr. As
  // output is written in place, going ahead would destroy the input.
  EXPECT_EQ(fixtures::ReadFileBytes(folder + "/in.kvr"), picture);
}

}  // namespace
