// kvr convert: every variant and shape to PNG equal to Meran's own bitmap (palette and indexes, or
// colours), BMP equal to Meran's blocks, the same files whatever --jobs, packs cut short, and
// outputs that are never overwritten without --force.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>

#include "kvr_fixtures.h"
#include "kvr_tool.h"
#include "meran_reference.h"
#include "png_read.h"

using fixtures::Bytes;
using fixtures::MakeImage;
using fixtures::PackBuilder;
using fixtures::Variant;
using kvr_test::DecodeWithMeran;
using kvr_test::MeranBitmap;
using kvr_test::RunKvr;

namespace {

// Runs the kvr program on fixture files in a scratch folder and holds its exit code, its two
// output streams and the files it leaves against what is expected. A picture is made from a
// variant, a size and a seed, alone or joined with others into a pack, so the check makes the same
// picture again instead of keeping it. The reference decoder then gives the pixels, palette or
// blocks to compare with. A test writes its inputs before it runs the program, and a second run
// goes to another output folder unless replacing a file is what is tested.
struct Shape {
  Variant variant;
  uint32_t width;
  uint32_t height;
  const char* why;
};

// The row number is also the entry number in a pack and, plus one, the seed. Two expected texts
// below spell the count out as 10, so a new row changes those too. A long 4-bit row needs an even
// number of pixels.
const Shape kShapes[] = {
    {Variant::ShortPP, 7, 5, "8-bit, odd width"},
    {Variant::ShortDC, 1, 1, "direct colour of one pixel: 8 bytes, below Meran's 16 from memory"},
    {Variant::ShortPP, 64, 48, "8-bit, rows a multiple of 4 bytes"},
    {Variant::ShortDC, 13, 3, "direct colour, odd width: padded rows"},
    {Variant::ShortDC, 2, 2, "direct colour of four pixels: 14 bytes"},
    {Variant::Shortpp, 5, 3, "4-bit, odd width and odd pixel count"},
    {Variant::Shortpp, 16, 4, "4-bit, even width"},
    {Variant::Long8, 9, 4, "long 8-bit"},
    {Variant::Long4, 3, 2, "long 4-bit, odd width"},
    {Variant::Long4, 20, 10, "long 4-bit"},
};

// The same shape and seed must give the same bytes: callers make a picture once for the program
// and again for the check.
Bytes ImageOf(const Shape& shape, uint32_t seed) { return MakeImage(shape.variant, shape.width, shape.height, seed); }

std::string Describe(const Shape& shape) {
  return std::string(fixtures::VariantName(shape.variant)) + " " + std::to_string(shape.width) + "x" +
         std::to_string(shape.height) + " (" + shape.why + ")";
}

// The PNG at `path` shows exactly what Meran makes of `image`: an indexed PNG of the picture's
// depth with Meran's palette and indexes, or an RGB PNG of Meran's colours.
void ExpectPngIsMeransPicture(const std::string& path, const Bytes& image, const std::string& why) {
  SCOPED_TRACE(why);
  const MeranBitmap want = DecodeWithMeran(image);
  kvr_test::DecodedPng have;
  std::string error;
  // The assertions leave this function only, so the caller goes on to its next picture, and the
  // trace tells which one failed.
  ASSERT_TRUE(kvr_test::ReadPng(path, &have, &error)) << error;
  ASSERT_EQ(have.width, want.width);
  ASSERT_EQ(have.height, want.height);
  // Depth counts bits a pixel in Meran's bitmap but bits a channel in the PNG, so 24 there is 8
  // here. For an indexed picture the two numbers are the same.
  if (want.depth == 24) {
    EXPECT_EQ(have.colourType, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(have.bitDepth, 8);
  } else {
    EXPECT_EQ(have.colourType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(have.bitDepth, want.depth);
    // The full palette is expected, used or not: 1 << 4 is 16 slots, 1 << 8 is 256. A wrong count
    // must stop here, because the loop goes by the PNG's own count and would pass over missing
    // slots.
    ASSERT_EQ(have.palette.size(), size_t{1} << want.depth);
    for (uint32_t i = 0; i < have.palette.size(); ++i) EXPECT_TRUE(have.palette[i] == want.Slot(i)) << "slot " << i;
  }
  // One wrong pixel fails the test, but only the first three are reported, so a picture wrong
  // throughout does not flood the log.
  int mismatches = 0;
  for (uint32_t y = 0; y < want.height; ++y) {
    for (uint32_t x = 0; x < want.width; ++x) {
      // Indexed pictures are compared by index, not colour, so two slots of equal colour cannot
      // hide a changed index.
      const bool same = want.depth == 24 ? have.Colour(x, y) == want.Colour(x, y) : have.Index(x, y) == want.Index(x, y);
      if (!same && ++mismatches <= 3) ADD_FAILURE() << "pixel (" << x << ", " << y << ") differs";
    }
  }
}

TEST(Convert, PicturesOfEveryShapeBecomePngsOfMeransPixels) {
  const std::string folder = kvr_test::TestFolder();
  std::vector<std::string> pictures;
  for (size_t i = 0; i < std::size(kShapes); ++i) {
    kvr_test::WriteIn(folder, "pic" + std::to_string(i) + ".kvr", ImageOf(kShapes[i], static_cast<uint32_t>(i + 1)));
    pictures.push_back("pic" + std::to_string(i) + ".kvr");
  }
  // The same pixels whatever the compression; no --compression is the default.
  for (const std::string compression : {"", "fast", "default", "best"}) {
    SCOPED_TRACE("--compression " + compression);
    // Each compression gets its own folder, since a second run into the same one would be refused
    // without --force. The run without the option writes to plain "out-".
    const std::string out = "out-" + compression;
    std::vector<std::string> args = {"convert", "-o", out};
    if (!compression.empty()) args.push_back("--compression=" + compression);
    args.insert(args.end(), pictures.begin(), pictures.end());
    const kvr_test::Run run = RunKvr(args, folder);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (size_t i = 0; i < std::size(kShapes); ++i) {
      ExpectPngIsMeransPicture(folder + "/" + out + "/pic" + std::to_string(i) + ".png",
                               ImageOf(kShapes[i], static_cast<uint32_t>(i + 1)), Describe(kShapes[i]));
    }
  }
}

// Every shape once, back to back; the tiny pictures are not last (a walk needs 16 bytes after
// the position it looks at).
PackBuilder PackOfEveryShape() {
  PackBuilder pack;
  for (size_t i = 0; i < std::size(kShapes); ++i) pack.Add(ImageOf(kShapes[i], static_cast<uint32_t>(i + 1)));
  return pack;
}

// Without -o the entries go into a folder named after the pack, every for every.kvr, next to the
// pack itself.
TEST(Convert, PackEntriesBecomePngsOfMeransPixelsBesideThePack) {
  const std::string folder = kvr_test::TestFolder();
  kvr_test::WriteIn(folder, "every.kvr", PackOfEveryShape().bytes());
  const kvr_test::Run run = RunKvr({"convert", "every.kvr"}, folder);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "every.kvr: 10 of 10 pictures converted into every\n");
  // The loop looks only for the names it expects; this count is what catches an extra file.
  ASSERT_EQ(kvr_test::Names(folder + "/every").size(), std::size(kShapes));
  for (size_t i = 0; i < std::size(kShapes); ++i) {
    const std::string name = kvr_test::EntryName(i, ".png");
    ExpectPngIsMeransPicture(folder + "/every/" + name, ImageOf(kShapes[i], static_cast<uint32_t>(i + 1)),
                             Describe(kShapes[i]));
  }
}

// Low byte first, whatever the machine's own order: 1078 is 0x436 and goes in as 36 04 00 00.
void PutLe32(Bytes& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Whole files are compared, so the headers, palette, row padding and pixels must all agree, not
// only the picture a viewer would show.
TEST(Convert, BmpIsAFileHeaderAndMeransTwoBlocks) {
  const std::string folder = kvr_test::TestFolder();
  kvr_test::WriteIn(folder, "every.kvr", PackOfEveryShape().bytes());
  const kvr_test::Run run = RunKvr({"convert", "--format", "bmp", "-o", "bmp", "every.kvr"}, folder);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (size_t i = 0; i < std::size(kShapes); ++i) {
    const MeranBitmap blocks = DecodeWithMeran(ImageOf(kShapes[i], static_cast<uint32_t>(i + 1)));
    // The file header is 14 bytes: two letters, the file's size, a reserved zero and the offset of
    // the pixels. An info block of 40 bytes with 12 bytes of pixels would give a size of 66 and an
    // offset of 54.
    Bytes want = {'B', 'M'};
    PutLe32(want, static_cast<uint32_t>(14 + blocks.info.size() + blocks.pixels.size()));
    PutLe32(want, 0);
    PutLe32(want, static_cast<uint32_t>(14 + blocks.info.size()));
    want.insert(want.end(), blocks.info.begin(), blocks.info.end());
    want.insert(want.end(), blocks.pixels.begin(), blocks.pixels.end());
    const std::string name = kvr_test::EntryName(i, ".bmp");
    EXPECT_TRUE(fixtures::ReadFileBytes(folder + "/bmp/every/" + name) == want) << Describe(kShapes[i]);
  }
}

// With eight jobs the entries may finish in another order; neither the names nor the bytes may
// show it.
TEST(Convert, EightJobsWriteExactlyTheFilesOfOne) {
  const std::string folder = kvr_test::TestFolder();
  PackBuilder pack;
  for (uint32_t i = 0; i < 40; ++i) {
    const Shape& shape = kShapes[i % std::size(kShapes)];
    // Sizes grow by even steps, so an odd width stays odd and a long 4-bit picture keeps its even
    // pixel count. Entry 8 takes row 8, 3 x 2, and adds 2 and 4: 5 x 6, 30 pixels.
    pack.Add(MakeImage(shape.variant, shape.width + i % 7 * 2, shape.height + i % 3 * 2, 100 + i));
  }
  kvr_test::WriteIn(folder, "forty.kvr", pack.bytes());
  for (const char* format : {"png", "bmp"}) {
    SCOPED_TRACE(format);
    const std::string one = std::string("one-") + format, eight = std::string("eight-") + format;
    ASSERT_EQ(RunKvr({"convert", "forty.kvr", "--format", format, "--jobs", "1", "-o", one}, folder).exitCode, 0);
    ASSERT_EQ(RunKvr({"convert", "forty.kvr", "--format", format, "-j8", "-o", eight}, folder).exitCode, 0);
    const std::vector<std::string> names = kvr_test::Names(folder + "/" + one + "/forty");
    ASSERT_EQ(names.size(), 40u);
    // The lists must be equal first, since the loop reads both folders by the names found in one.
    ASSERT_EQ(kvr_test::Names(folder + "/" + eight + "/forty"), names);
    for (const std::string& name : names) {
      EXPECT_TRUE(fixtures::ReadFileBytes(folder + "/" + one + "/forty/" + name) ==
                  fixtures::ReadFileBytes(folder + "/" + eight + "/forty/" + name))
          << name;
    }
  }
}

// A pack of three entries and a fourth picture that runs past the end of the file.
struct CutCase {
  const char* why;
  size_t gap;      // filler before the cut picture
  bool align;      // the cut picture at the next multiple of 4 after an odd end
};

TEST(Convert, APackCutShortGivesTheEntriesBeforeTheCutAndNamesIt) {
  const CutCase cases[] = {
      {"back to back", 0, false},
      {"4 bytes of filler before the cut picture", 4, false},
      {"the cut picture re-aligned to a multiple of 4", 0, true},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.why);
    // This must be an empty folder each time round: the cases write the same output names without
    // --force.
    const std::string folder = kvr_test::TestFolder();
    PackBuilder pack;
    pack.Add(MakeImage(Variant::ShortPP, 8, 8, 1)).Add(MakeImage(Variant::ShortDC, 5, 4, 2));
    pack.Add(MakeImage(Variant::Shortpp, 3, 3, 3));  // 42 bytes: ends at an odd multiple of 2
    // Padding goes in after the third entry and before the fourth, so it moves only the picture
    // that is cut.
    if (c.align) pack.AlignTo4();
    pack.Gap(c.gap);
    const Bytes whole = MakeImage(Variant::Long8, 16, 16, 4);
    pack.Add(whole);
    Bytes bytes = pack.bytes();
    // The last picture has 256 one-byte pixels, so losing 100 bytes leaves its header whole, and
    // the size it needs can still be told.
    bytes.resize(bytes.size() - 100);
    kvr_test::WriteIn(folder, "cut.kvr", bytes);
    // The builder knows where the fourth picture starts after filler or alignment, so the expected
    // message follows the case. It still describes the uncut pack; only the copy was shortened.
    const uint32_t at = pack.entries()[3].position;

    const kvr_test::Run run = RunKvr({"convert", "cut.kvr", "-o", "out"}, folder);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "kvr: cut.kvr: cut short: the picture after 002.KVR, at byte " + std::to_string(at) +
                           ", needs " + std::to_string(whole.size()) + " bytes and " +
                           std::to_string(whole.size() - 100) + " remain\n");
    // The run fails, yet the three whole entries are kept. The list is exact: no 003.png, and no
    // temporary file.
    EXPECT_EQ(kvr_test::Names(folder + "/out/cut"), (std::vector<std::string>{"000.png", "001.png", "002.png"}));
    ExpectPngIsMeransPicture(folder + "/out/cut/002.png", MakeImage(Variant::Shortpp, 3, 3, 3), "the last before the cut");
  }
}

// A lone picture has no entry before it, so the message gives no entry name or offset, only the
// bytes needed and the bytes that remain.
TEST(Convert, APictureCutShortIsNamedAsSuch) {
  const std::string folder = kvr_test::TestFolder();
  const Bytes whole = MakeImage(Variant::ShortDC, 40, 30, 1);
  kvr_test::WriteIn(folder, "short.kvr", Bytes(whole.begin(), whole.end() - 7));
  const kvr_test::Run run = RunKvr({"convert", "short.kvr"}, folder);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "kvr: short.kvr: cut short: the picture needs " + std::to_string(whole.size()) + " bytes and " +
                         std::to_string(whole.size() - 7) + " remain\n");
  EXPECT_EQ(kvr_test::Names(folder), std::vector<std::string>{"short.kvr"}) << "nothing written";
}

TEST(Convert, AnExistingFileIsReplacedOnlyWithForce) {
  const std::string folder = kvr_test::TestFolder();
  const Bytes image = MakeImage(Variant::ShortPP, 6, 6, 9);
  kvr_test::WriteIn(folder, "pic.kvr", image);
  std::filesystem::create_directory(folder + "/out");
  kvr_test::WriteIn(folder + "/out", "pic.png", Bytes{'o', 'l', 'd'});

  kvr_test::Run run = RunKvr({"convert", "pic.kvr", "-o", "out"}, folder);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "kvr: out/pic.png: exists; add --force to replace it\n");
  EXPECT_TRUE(fixtures::ReadFileBytes(folder + "/out/pic.png") == (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(kvr_test::Names(folder + "/out"), std::vector<std::string>{"pic.png"}) << "no temporary file left";

  run = RunKvr({"convert", "pic.kvr", "-o", "out", "--force"}, folder);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  ExpectPngIsMeransPicture(folder + "/out/pic.png", image, "replaced");
  EXPECT_EQ(kvr_test::Names(folder + "/out"), std::vector<std::string>{"pic.png"}) << "no temporary file left";
}

TEST(Convert, AnOutputFolderThatCannotBeMadeFailsTheInput) {
  const std::string folder = kvr_test::TestFolder();
  kvr_test::WriteIn(folder, "pic.kvr", MakeImage(Variant::ShortPP, 6, 6, 9));
  kvr_test::WriteIn(folder, "pack.kvr", PackOfEveryShape().bytes());
  // A regular file stands where the output path needs a folder. Nothing can be made below it, even
  // by root, so this case needs no permission check.
  kvr_test::WriteIn(folder, "blocker", Bytes{'x'});
  // The pack comes second to show that one failed input does not stop the run. The picture's
  // message names the -o folder, the pack's its own folder below that.
  const kvr_test::Run run = RunKvr({"convert", "pic.kvr", "pack.kvr", "-o", "blocker/out"}, folder);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "kvr: blocker/out: cannot create folder: blocker is not a folder\n"
            "kvr: blocker/out/pack: cannot create folder: blocker is not a folder\n");
  EXPECT_EQ(run.out,
            "pic.kvr: 0 of 1 picture converted into blocker/out/pic.png\n"
            "pack.kvr: 0 of 10 pictures converted into blocker/out/pack\n")
      << "none converted, of all the pack holds";
}

}  // namespace
