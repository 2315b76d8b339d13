// kvr sheet: the documented size of the grid, a thumbnail scaled down by area averaging, a small
// picture shown pixel for pixel in the middle of its cell, and a pack cut short.
#include <gtest/gtest.h>
#include <png.h>

#include "kvr_fixtures.h"
#include "kvr_tool.h"
#include "meran_reference.h"
#include "png_read.h"

using fixtures::Bytes;
using fixtures::MakeImage;
using fixtures::PackBuilder;
using fixtures::Variant;
using kvr_test::DecodedPng;
using kvr_test::Rgb;
using kvr_test::RunKvr;

namespace {

// The layout the help text gives: cells `cell` square, 8 pixels apart and from the edges, 12
// pixels for the name under each.
uint32_t SheetWidth(uint32_t columns, uint32_t cell) { return 8 + columns * (cell + 8); }
uint32_t SheetHeight(uint32_t rows, uint32_t cell) { return 8 + rows * (cell + 20); }

DecodedPng ReadSheet(const std::string& path) {
  DecodedPng png;
  std::string error;
  EXPECT_TRUE(kvr_test::ReadPng(path, &png, &error)) << error;
  EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_RGB);
  return png;
}

TEST(Sheet, HasTheSizeItsHelpGives) {
  const std::string folder = kvr_test::TestFolder();
  PackBuilder pack;
  for (uint32_t i = 0; i < 5; ++i) pack.Add(MakeImage(Variant::ShortPP, 10 + i, 7, i + 1));
  kvr_test::WriteIn(folder, "five.kvr", pack.bytes());
  struct Case {
    std::vector<std::string> options;
    uint32_t columns, rows, cell;
  } cases[] = {
      {{}, 3, 2, 128},  // 3 columns: the square root of 5, rounded up
      {{"--columns", "2", "--cell", "40"}, 2, 3, 40},
      {{"--columns", "9", "--cell=16"}, 9, 1, 16},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"sheet", "five.kvr", "-o", "sheet.png", "--force"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const kvr_test::Run run = RunKvr(args, folder);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const DecodedPng png = ReadSheet(folder + "/sheet.png");
    EXPECT_EQ(png.width, SheetWidth(c.columns, c.cell)) << c.columns << " columns of " << c.cell;
    EXPECT_EQ(png.height, SheetHeight(c.rows, c.cell)) << c.rows << " rows of " << c.cell;
    EXPECT_EQ(run.out, "five.kvr: 5 entries on a sheet of " + std::to_string(c.columns) + " x " +
                           std::to_string(c.rows) + " cells, " + std::to_string(png.width) + " x " +
                           std::to_string(png.height) + " pixels: sheet.png\n");
  }
  const kvr_test::Run again = RunKvr({"sheet", "five.kvr", "-o", "sheet.png"}, folder);
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(again.err, "kvr: sheet.png: exists; add --force to replace it\n");
}

// A PP 256 x 128 picture whose columns alternate between black (slot 0) and the brightest
// white (slot 1): any filter but an average gives black or white pixels, the average grey 124.
Bytes Stripes() {
  Bytes image = fixtures::ShortHeader("PP", 256, 128);
  Bytes palette(512, 0);
  palette[2] = 0x7F;
  palette[3] = 0xFF;
  image.insert(image.end(), palette.begin(), palette.end());
  for (uint32_t k = 0; k < 256 * 128; ++k) image.push_back(static_cast<uint8_t>(k % 2));
  return image;
}

TEST(Sheet, EveryCompressionWritesTheSamePixels) {
  const std::string folder = kvr_test::TestFolder();
  PackBuilder pack;
  for (uint32_t i = 0; i < 4; ++i) pack.Add(MakeImage(Variant::ShortDC, 30 + i, 20, i + 1));
  kvr_test::WriteIn(folder, "four.kvr", pack.bytes());
  ASSERT_EQ(RunKvr({"sheet", "four.kvr", "-o", "default.png", "--cell", "32"}, folder).exitCode, 0);
  const DecodedPng want = ReadSheet(folder + "/default.png");
  for (const std::string compression : {"fast", "default", "best"}) {
    const std::string name = compression + ".png";
    const kvr_test::Run run =
        RunKvr({"sheet", "four.kvr", "-o", name, "--cell", "32", "--force", "--compression", compression}, folder);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const DecodedPng have = ReadSheet(folder + "/" + name);
    EXPECT_EQ(have.width, want.width) << compression;
    EXPECT_TRUE(have.samples == want.samples) << compression;
  }
}

TEST(Sheet, ScalesDownByAreaAveragingAndShowsSmallPicturesAsTheyAre) {
  const std::string folder = kvr_test::TestFolder();
  const Bytes small = MakeImage(Variant::ShortDC, 5, 3, 7);
  PackBuilder pack;
  pack.Add(Stripes()).Add(small).Gap(256);  // a pack is told by 256 bytes after a long first picture
  kvr_test::WriteIn(folder, "two.kvr", pack.bytes());
  const kvr_test::Run run = RunKvr({"sheet", "two.kvr", "-o", "sheet.png", "--cell", "64", "--columns", "2"}, folder);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const DecodedPng png = ReadSheet(folder + "/sheet.png");
  ASSERT_EQ(png.width, SheetWidth(2, 64));
  ASSERT_EQ(png.height, SheetHeight(1, 64));

  // Cell 0 at (8, 8): the stripes at a quarter of their size, 64 x 32, 16 rows down.
  int wrong = 0;
  for (uint32_t y = 0; y < 64; ++y) {
    for (uint32_t x = 0; x < 64; ++x) {
      const bool inside = y >= 16 && y < 48;
      const Rgb want = inside ? Rgb{124, 124, 124} : Rgb{48, 48, 48};
      if (!(png.Colour(8 + x, 8 + y) == want) && ++wrong <= 3) ADD_FAILURE() << "cell 0 at (" << x << ", " << y << ")";
    }
  }
  // Cell 1 at (80, 8): the 5 x 3 picture as Meran decodes it, at (29, 30) inside the cell.
  const kvr_test::MeranBitmap want = kvr_test::DecodeWithMeran(small);
  for (uint32_t y = 0; y < 3; ++y) {
    for (uint32_t x = 0; x < 5; ++x) {
      EXPECT_TRUE(png.Colour(80 + 29 + x, 8 + 30 + y) == want.Colour(x, y)) << "pixel (" << x << ", " << y << ")";
    }
  }
  // Names under the cells, in light ink, within the band under each.
  for (uint32_t cell = 0; cell < 2; ++cell) {
    int ink = 0;
    for (uint32_t y = 8 + 64; y < 8 + 64 + 12; ++y) {
      for (uint32_t x = 8 + cell * 72; x < 8 + cell * 72 + 64; ++x) ink += png.Colour(x, y) == Rgb{224, 224, 224};
    }
    EXPECT_GT(ink, 20) << "the name of cell " << cell;
  }
}

TEST(Sheet, APackCutShortShowsTheEntriesBeforeTheCutAndFails) {
  const std::string folder = kvr_test::TestFolder();
  PackBuilder pack;
  pack.Add(MakeImage(Variant::ShortPP, 8, 8, 1)).Add(MakeImage(Variant::Long4, 8, 8, 2)).Add(MakeImage(Variant::ShortDC, 9, 9, 3));
  Bytes bytes = pack.bytes();
  bytes.resize(bytes.size() - 2);
  kvr_test::WriteIn(folder, "cut.kvr", bytes);
  const kvr_test::Run run = RunKvr({"sheet", "cut.kvr", "-o", "sheet.png", "--columns", "1", "--cell", "16"}, folder);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "kvr: cut.kvr: cut short: the picture after 001.KVR, at byte " +
                         std::to_string(pack.entries()[2].position) + ", needs 168 bytes and 166 remain\n");
  const DecodedPng png = ReadSheet(folder + "/sheet.png");
  EXPECT_EQ(png.height, SheetHeight(2, 16)) << "two entries";
}

}  // namespace
