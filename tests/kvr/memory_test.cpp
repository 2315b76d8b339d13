// Memory bounded by the pictures: a PNG chunk that claims 2 GB costs nothing, a file is told by
// its head before it is read (a 40 GB one included), a sheet too large to make is refused before
// it is drawn, and under a limit on memory every failed allocation, in the quantiser and at the
// start of a thread too, is a message and exit 1, never a crash.
//
// Peak memory is the child's own (getrusage), with a ceiling at which the run is killed, so that
// a fault fails the test and not the machine. The runs under a limit on the address space need a
// build without sanitizers, which reserve terabytes of it: scripts/test.sh runs them in one.
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>

#include "kvr_fixtures.h"
#include "kvr_tool.h"
#include "png_fixture.h"

using fixtures::Bytes;
using fixtures::MakeImage;
using fixtures::PackBuilder;
using fixtures::Variant;

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
// Well above what the tool takes for the small inputs here (under 20 MB, 60 with the sanitizers
// and the test's own pages the child starts with), far below what a fault takes.
constexpr uint64_t kSmallRun = 256 * kMiB;
constexpr uint64_t kCeiling = 1024 * kMiB;

void PutBe32(Bytes& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(Bytes& file, const char* type, const Bytes& data) {
  PutBe32(file, static_cast<uint32_t>(data.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  file.insert(file.end(), typed.begin(), typed.end());
  PutBe32(file, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// 149 bytes: a PNG of one pixel whose second chunk, of `type`, claims 0x7FFFFFFF bytes, of which
// 108 follow.
Bytes PngWithAHugeChunk(const char* type) {
  Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(file, "IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0});
  PutBe32(file, 0x7FFFFFFF);
  file.insert(file.end(), type, type + 4);
  const std::string keyword = "Comment";
  file.insert(file.end(), keyword.begin(), keyword.end() + 1);  // and its terminating zero
  file.resize(file.size() + 100, 'x');
  return file;
}

// A file of `size` bytes that takes no room on the disk: `head`, then a hole.
void WriteSparse(const std::string& path, const Bytes& head, uint64_t size) {
  fixtures::WriteFileBytes(path, head);
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0) << path;
}

kvr_test::RunSetup Watched(uint64_t ceiling = kCeiling) {
  kvr_test::RunSetup setup;
  setup.residentCeiling = ceiling;
  return setup;
}

TEST(Memory, APngChunkCostsNoMoreThanThePixels) {
  const std::string folder = kvr_test::TestFolder();
  const char* const types[] = {"tEXt", "zTXt", "iTXt", "sPLT", "iCCP", "eXIf", "prVt"};
  std::vector<std::string> all = {"pack", "-j", "3", "-o", "p.kvr"};
  std::string allErr;
  for (const char* type : types) {
    const std::string name = std::string(type) + ".png";
    const Bytes file = PngWithAHugeChunk(type);
    ASSERT_EQ(file.size(), 149u);
    kvr_test::WriteIn(folder, name, file);
    const kvr_test::Run run = kvr_test::RunKvrWith({"encode", name}, folder, Watched());
    EXPECT_FALSE(run.overCeiling) << type;
    EXPECT_LT(run.peakResident, kSmallRun) << type;
    EXPECT_EQ(run.err, "kvr: " + name + ": truncated PNG: the file ends inside the picture\n");
    all.push_back(name);
    allErr += "kvr: " + name + ": truncated PNG: the file ends inside the picture\n";
  }
  // Several at once, as --jobs reads them.
  const kvr_test::Run run = kvr_test::RunKvrWith(all, folder, Watched());
  EXPECT_FALSE(run.overCeiling);
  EXPECT_LT(run.peakResident, kSmallRun);
  EXPECT_EQ(run.err, allErr + "kvr: p.kvr: not written: 7 of 7 inputs failed\n");
}

TEST(Memory, AFileIsToldByItsHeadBeforeItIsRead) {
  const std::string folder = kvr_test::TestFolder();
  const uint64_t gigabyte = 1000000000;
  WriteSparse(folder + "/zeros.png", Bytes(16, 0), 3 * gigabyte);
  WriteSparse(folder + "/forty.png", Bytes(16, 0), 40 * gigabyte);
  WriteSparse(folder + "/header.kvr", MakeImage(Variant::ShortDC, 4, 4), 3 * gigabyte);
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"encode", "zeros.png"}, "kvr: zeros.png: not a PNG file\n"},
      {{"encode", "forty.png"}, "kvr: forty.png: not a PNG file\n"},
      {{"pack", "zeros.png", "-o", "p.kvr"},
       "kvr: zeros.png: neither a PNG file nor a KVR picture\nkvr: p.kvr: not written: 1 of 1 input failed\n"},
      {{"pack", "header.kvr", "-o", "p.kvr"},
       "kvr: header.kvr: not a single KVR picture: 3000000000 bytes, more than the 8388614 of the largest\n"
       "kvr: p.kvr: not written: 1 of 1 input failed\n"},
  };
  for (const auto& c : cases) {
    const kvr_test::Run run = kvr_test::RunKvrWith(c.args, folder, Watched());
    EXPECT_FALSE(run.overCeiling) << c.args[1];
    EXPECT_LT(run.peakResident, kSmallRun) << c.args[1];
    EXPECT_EQ(run.exitCode, 1) << c.args[1];
    EXPECT_EQ(run.err, c.err);
  }
  std::filesystem::remove_all(folder);
}

TEST(Memory, ASheetTooLargeToMakeIsRefusedBeforeItIsDrawn) {
  const std::string folder = kvr_test::TestFolder();
  PackBuilder pack;
  for (uint32_t i = 0; i < 20000; ++i) pack.Add(MakeImage(Variant::ShortDC, 1, 1, i));
  pack.Gap(64);
  kvr_test::WriteIn(folder, "many.kvr", pack.bytes());
  const std::string limits =
      " pixels, and a sheet is at most 1000000 pixels a side and 100000000 in all: give a smaller --cell or other "
      "--columns\n";
  const struct {
    std::vector<std::string> options;
    std::string err;
  } cases[] = {
      {{"--cell", "1024"}, "kvr: many.kvr: a sheet of 8 x 2500 cells of 1024 pixels would be 8264 x 2610008" + limits},
      {{"--cell", "1024", "--columns", "1000"},
       "kvr: many.kvr: a sheet of 1000 x 20 cells of 1024 pixels would be 1032008 x 20888" + limits},
      {{"--cell", "512", "--columns", "300"},
       "kvr: many.kvr: a sheet of 300 x 67 cells of 512 pixels would be 156008 x 35652" + limits},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"sheet", "many.kvr", "-o", "sheet.png"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const kvr_test::Run run = kvr_test::RunKvrWith(args, folder, Watched());
    EXPECT_FALSE(run.overCeiling);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_EQ(kvr_test::Names(folder), std::vector<std::string>{"many.kvr"}) << "nothing written";
}

// A PNG file of a photograph-like picture of `side` x `side`, thousands of colours.
Bytes PhotoPng(uint32_t side) {
  png_fixture::PngPicture picture;
  picture.width = side;
  picture.height = side;
  picture.colourType = PNG_COLOR_TYPE_RGB;
  const Bytes rgb = fixtures::PhotoLikeRgb(side, side, 3);
  picture.samples.assign(rgb.begin(), rgb.end());
  return png_fixture::WritePng(picture);
}

TEST(Memory, UnderALimitEveryFailedAllocationIsAMessage) {
  if (kvr_test::BuiltWithSanitizers()) GTEST_SKIP() << "a limit on the address space needs a build without sanitizers";
  const std::string folder = kvr_test::TestFolder();
  kvr_test::WriteIn(folder, "big.png", PhotoPng(2048));
  kvr_test::WriteIn(folder, "mid.png", PhotoPng(1024));
  PackBuilder pack;
  for (uint32_t i = 0; i < 64; ++i) pack.Add(MakeImage(Variant::ShortPP, 64, 64, i));
  kvr_test::WriteIn(folder, "p.kvr", pack.bytes());
  const std::string outOfMemory = "kvr: big.png: out of memory\n";
  const struct {
    const char* why;
    std::vector<std::string> args;
    uint64_t limit;  // MiB
    std::string err;  // empty: any messages, each a line of the tool's own
  } cases[] = {
      {"a quantising encode", {"encode", "big.png", "--variant", "PP", "-o", "big.kvr"}, 64, outOfMemory},
      {"a quantising encode with more room", {"encode", "big.png", "--variant", "pp", "-o", "big.kvr"}, 128, outOfMemory},
      {"a quantising pack", {"pack", "big.png", "--variant", "PP", "-o", "q.kvr"}, 56,
       outOfMemory + "kvr: q.kvr: not written: 1 of 1 input failed\n"},
      {"a quantisation on several threads", {"encode", "mid.png", "--variant", "PP", "-o", "mid.kvr"}, 64,
       "kvr: mid.png: out of memory\n"},
      {"quantisations side by side", {"pack", "mid.png", "big.png", "mid.png", "--variant", "pp", "-j", "3", "-o", "q.kvr"},
       200, ""},
      {"a sheet larger than the memory", {"sheet", "p.kvr", "--cell", "1024", "-o", "s.png"}, 128,
       "kvr: out of memory\n"},
      {"thirty-two jobs in 16 MiB", {"convert", "p.kvr", "--jobs", "32", "-o", "out"}, 16, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    kvr_test::RunSetup setup;
    setup.addressSpaceLimit = c.limit * kMiB;
    const kvr_test::Run run = kvr_test::RunKvrWith(c.args, folder, setup);
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.exitCode;
    if (!c.err.empty()) {
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.err, c.err);
    }
    for (const std::string& line : kvr_test::Lines(run.err)) EXPECT_EQ(line.substr(0, 5), "kvr: ") << line;
    EXPECT_EQ(kvr_test::TemporaryFilesIn(folder), std::vector<std::string>{});
  }
}

}  // namespace
