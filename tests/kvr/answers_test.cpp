// Answers that tell the truth: a pack cut short inside its second picture is a pack, not its
// first picture; bytes after a lone picture are counted, not taken for a pack; a full disk is
// named with the system's words and stops the run instead of failing every output alike; a pack
// too large for the plug-ins says so; and a summary counts what an input holds.
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "kvr_fixtures.h"
#include "kvr_tool.h"

using fixtures::Bytes;
using fixtures::MakeImage;
using fixtures::PackBuilder;
using fixtures::Variant;
using kvr_test::Lines;
using kvr_test::RunKvr;
using nlohmann::json;

namespace {

// 3590 bytes: longer than the head a viewer shows the pack probe.
Bytes LongFirstPicture() { return MakeImage(Variant::ShortPP, 64, 48, 1); }

// Cutting the pack must not turn it into a lone picture. For info the cut is part of the answer,
// on stdout with exit 0; the other commands report it on stderr and exit 1, even where the one
// whole entry was written.
TEST(Answers, APackCutInItsSecondPictureIsAPack) {
  const std::string folder = kvr_test::TestFolder();
  PackBuilder pack;
  pack.Add(LongFirstPicture()).Add(MakeImage(Variant::ShortDC, 30, 30, 2)).Add(MakeImage(Variant::Shortpp, 3, 3, 3));
  const Bytes whole = pack.bytes();
  // Keeps the 3590 bytes of the first picture and 1000 of the second, which needs 6 + 30 * 30 * 2
  // = 1806. The third is gone altogether.
  kvr_test::WriteIn(folder, "cut.kvr", Bytes(whole.begin(), whole.begin() + 3590 + 1000));
  const std::string cut = "cut short: the picture after 000.KVR, at byte 3590, needs 1806 bytes and 1000 remain";
  const struct {
    std::vector<std::string> args;
    int exitCode;
    // Empty means that stdout is not compared, not that the command prints nothing.
    std::string out;
  } cases[] = {
      {{"info", "cut.kvr"}, 0, "cut.kvr: KVR pack, 1 entry, " + cut + "\n"},
      {{"list", "cut.kvr"}, 1, ""},
      {{"convert", "cut.kvr", "-o", "png"}, 1, "cut.kvr: 1 of 1 picture converted into png/cut\n"},
      {{"extract", "cut.kvr", "-o", "entries"}, 1, "cut.kvr: 1 of 1 entries extracted into entries\n"},
      {{"sheet", "cut.kvr", "-o", "sheet.png"}, 1, ""},
  };
  for (const auto& c : cases) {
    const kvr_test::Run run = RunKvr(c.args, folder);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args[0] << ": " << run.err;
    EXPECT_EQ(run.err, c.exitCode == 0 ? "" : "kvr: cut.kvr: " + cut + "\n") << c.args[0];
    if (!c.out.empty()) {
      EXPECT_EQ(run.out, c.out) << c.args[0];
    }
  }
  // Looks at what the convert and extract cases above left in the folder: just 000, and as an
  // entry the first picture byte for byte.
  EXPECT_EQ(kvr_test::Names(folder + "/png/cut"), std::vector<std::string>{"000.png"});
  EXPECT_TRUE(fixtures::ReadFileBytes(folder + "/entries/000.KVR") == LongFirstPicture());
  const kvr_test::Run listed = RunKvr({"list", "--json", "cut.kvr"}, folder);
  EXPECT_EQ(json::parse(listed.out)["entries"].size(), 1u);
}

// The picture stays the same and the tail varies; info must give the picture's own 3590 bytes and
// count the tail apart from them, 100 for the zeros.
TEST(Answers, BytesAfterALonePictureLeaveItAPicture) {
  const std::string folder = kvr_test::TestFolder();
  const struct {
    const char* why;
    Bytes after;
  } cases[] = {
      {"zeros", Bytes(100, 0)},
      {"text", Bytes(300, 'a')},
      {"a header of no picture", fixtures::ShortHeader("DC", 0, 7)},
      // A walk reads a window of 32 bytes after a picture: it lists nothing in a shorter tail,
      // and a viewer shows the first picture alone.
      {"a whole picture in a tail a walk cannot read", MakeImage(Variant::ShortDC, 2, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Bytes file = LongFirstPicture();
    file.insert(file.end(), c.after.begin(), c.after.end());
    kvr_test::WriteIn(folder, "lone.kvr", file);
    kvr_test::Run run = RunKvr({"info", "lone.kvr"}, folder);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "lone.kvr: KVR picture, PP, 64 x 48, 8-bit, 3590 bytes, and " + std::to_string(c.after.size()) +
                           " bytes after it\n");
    run = RunKvr({"info", "--json", "lone.kvr"}, folder);
    EXPECT_EQ(json::parse(run.out)["trailing"], c.after.size());
    // The file name is the same in each case, so from the second on an earlier output is already
    // there; with -f the command must still exit 0.
    run = RunKvr({"convert", "lone.kvr", "-f"}, folder);
    EXPECT_EQ(run.exitCode, 0) << run.err;
  }
}

// A plain file stands where the pack's folder has to go, so nothing can be converted. The summary
// still gives the pack's own total, and the cause is told once, not seven times.
TEST(Answers, ASummaryCountsWhatTheInputHolds) {
  const std::string folder = kvr_test::TestFolder();
  PackBuilder pack;
  for (uint32_t i = 0; i < 7; ++i) pack.Add(MakeImage(Variant::ShortDC, 4 + i, 3, i + 1));
  kvr_test::WriteIn(folder, "p.kvr", pack.bytes());
  std::filesystem::create_directories(folder + "/out");
  kvr_test::WriteIn(folder, "out/p", Bytes{'x'});  // where the pack's folder would be
  const kvr_test::Run run = RunKvr({"convert", "p.kvr", "-o", "out"}, folder);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "kvr: out/p: cannot create folder: a file of that name is in the way\n");
  EXPECT_EQ(run.out, "p.kvr: 0 of 7 pictures converted into out/p\n");
}

TEST(Answers, APackTooLargeForThePlugInsSaysSo) {
  const std::string folder = kvr_test::TestFolder();
  PackBuilder pack;
  for (uint32_t i = 0; i < 3; ++i) pack.Add(MakeImage(Variant::ShortPP, 8, 8, i + 1));
  const std::string path = kvr_test::WriteIn(folder, "huge.kvr", pack.bytes());
  const uint64_t size = (uint64_t{1} << 32) + 1000;  // read as 1000 bytes by a 32-bit file size
  // Lengthens the file without writing the added bytes, so a file system with sparse files spends
  // hardly any space on it. The pack's pictures stay whole at the front, which leaves the size as
  // the ground for refusal.
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
  const std::string err =
      "kvr: huge.kvr: too large for the plug-ins: 4294968296 bytes, and they read no file of more than 4294967294\n";
  const std::vector<std::string> commands[] = {
      {"info", "huge.kvr"},
      {"list", "huge.kvr"},
      {"convert", "huge.kvr", "-o", "out"},
      {"extract", "huge.kvr", "-o", "out"},
  };
  for (const auto& args : commands) {
    const kvr_test::Run run = RunKvr(args, folder);
    EXPECT_EQ(run.exitCode, 1) << args[0];
    EXPECT_EQ(run.err, err) << args[0];
  }
  std::filesystem::remove(path);
}

// A file system of `bytes` at `folder`, mounted in a mount namespace of this test's process
// alone; false where this process may not mount one.
bool MountSmallFileSystem(const std::string& folder, size_t bytes) {
  // Needs a privilege ordinary users lack, so false is a normal result here. The new namespace
  // lasts for the rest of this process, and child processes inherit it and see the mount.
  if (unshare(CLONE_NEWNS) != 0) return false;
  // A new namespace keeps the propagation of the old one: where / is shared, the tmpfs would
  // appear outside too. So this has to come before the mount.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  std::filesystem::create_directories(folder);
  return mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) == 0;
}

TEST(Answers, AFullDiskIsNamedAndStopsTheRun) {
  const std::string folder = kvr_test::TestFolder();
  if (!MountSmallFileSystem(folder + "/full", 64 * 1024)) GTEST_SKIP() << "no small file system can be mounted here";
  PackBuilder pack;
  // With 4 KiB pages, 64 KiB holds at most 16 non-empty files, so neither 100 nor 40 outputs fit.
  // The inputs lie outside full and take none of its room.
  for (uint32_t i = 0; i < 100; ++i) pack.Add(MakeImage(Variant::ShortDC, 24, 24, i + 1));
  kvr_test::WriteIn(folder, "p.kvr", pack.bytes());
  std::vector<std::string> pictures = {"convert", "--quiet", "-o", "png"};
  for (uint32_t i = 0; i < 40; ++i) {
    kvr_test::WriteIn(folder, "e" + std::to_string(i) + ".kvr", MakeImage(Variant::ShortDC, 24, 24, 200 + i));
    pictures.push_back("e" + std::to_string(i) + ".kvr");
  }
  // The PNG files are the input of the encode case; without them it would fail for another reason
  // than the disk.
  ASSERT_EQ(RunKvr(pictures, folder).exitCode, 0);
  std::vector<std::string> encode = {"encode", "-o", "full/kvr"};
  for (uint32_t i = 0; i < 40; ++i) encode.push_back("png/e" + std::to_string(i) + ".png");
  const struct {
    std::vector<std::string> args;
    size_t outputs;
    const char* noun;
  } cases[] = {
      {{"convert", "p.kvr", "-o", "full"}, 100, "pictures"},
      {{"convert", "p.kvr", "-o", "full", "-j", "1"}, 100, "pictures"},
      {{"extract", "p.kvr", "-o", "full/entries"}, 100, "entries"},
      {encode, 40, "pictures"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    // Each case must start on an empty disk. The entries are removed but not full itself, which is
    // the mount point.
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/full")) std::filesystem::remove_all(entry);
    const kvr_test::Run run = RunKvr(c.args, folder);
    EXPECT_EQ(run.exitCode, 1);
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 2u) << run.err;
    const std::string failure = ": cannot write: No space left on device";
    // Compares only the end of the line, so the test does not depend on which output meets the
    // full disk first.
    EXPECT_EQ(lines[0].substr(lines[0].size() - failure.size()), failure) << lines[0];
    size_t written = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder + "/full")) {
      written += entry.is_regular_file() ? 1 : 0;
    }
    // Each output is either written, named in the first line or counted here: with 100 outputs and
    // 12 files on the disk, 100 - 12 - 1 = 87 more are not written.
    EXPECT_EQ(lines[1], "kvr: stopped: no output can be written (No space left on device): " +
                            std::to_string(c.outputs - written - 1) + " more " + c.noun + " not written");
    // The disk has to fill up during the run; a failure at the very first output would not show
    // that earlier ones are kept.
    EXPECT_GT(written, 0u);
    EXPECT_EQ(kvr_test::TemporaryFilesIn(folder + "/full"), std::vector<std::string>{});
  }
  umount2((folder + "/full").c_str(), MNT_DETACH);
}

}  // namespace
