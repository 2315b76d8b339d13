// kvr extract: entries written byte for byte under their listed names, all or those named, into
// the default folder or the one given; what exists is kept unless --force.
#include <gtest/gtest.h>

#include <filesystem>

#include "kvr_fixtures.h"
#include "kvr_tool.h"

using fixtures::Bytes;
using fixtures::MakeImage;
using fixtures::PackBuilder;
using fixtures::Variant;
using kvr_test::RunKvr;

namespace {

// Five pictures that between them use five variants, laid out with and without bytes between them.
// The first two take 774 and 14 bytes, so they end at 788; the gap moves the third to 792, and its
// 42 bytes end at 834, which AlignTo4 rounds up to 836 for the fourth.
PackBuilder Pack() {
  PackBuilder pack;
  pack.Add(MakeImage(Variant::ShortPP, 16, 16, 1)).Add(MakeImage(Variant::ShortDC, 2, 2, 2));
  pack.Gap(4).Add(MakeImage(Variant::Shortpp, 3, 3, 3)).AlignTo4().Add(MakeImage(Variant::Long8, 5, 5, 4));
  pack.Add(MakeImage(Variant::Long4, 4, 4, 5));
  return pack;
}

// Cuts the expected bytes out of the built pack by the position and length the builder recorded,
// so the expectation does not lean on the tool under test. k counts from 0 in the order of the Add
// calls. Both iterators must point into the same container, so bytes() has to return a reference
// for this to hold.
Bytes EntryBytes(const PackBuilder& pack, size_t k) {
  const fixtures::PackEntryAt& e = pack.entries()[k];
  return Bytes(pack.bytes().begin() + e.position, pack.bytes().begin() + e.position + e.length);
}

TEST(Extract, WritesEveryEntryByteForByteIntoAFolderNamedAfterThePack) {
  const std::string folder = kvr_test::TestFolder();
  const PackBuilder pack = Pack();
  std::filesystem::create_directory(folder + "/packs");
  // The pack lies one folder below the one kvr runs in, which shows that the default output folder
  // goes beside the pack and not into the working folder.
  kvr_test::WriteIn(folder + "/packs", "p.dat", pack.bytes());
  const kvr_test::Run run = RunKvr({"extract", "packs/p.dat"}, folder);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "packs/p.dat: 5 of 5 entries extracted into packs/p\n");
  EXPECT_EQ(kvr_test::Names(folder + "/packs/p"),
            (std::vector<std::string>{"000.KVR", "001.KVR", "002.KVR", "003.KVR", "004.KVR"}));
  for (size_t k = 0; k < 5; ++k) {
    const std::string name = kvr_test::EntryName(k, ".KVR");
    // Compared inside EXPECT_TRUE so that a mismatch prints the entry's name instead of a dump of
    // bytes.
    EXPECT_TRUE(fixtures::ReadFileBytes(folder + "/packs/p/" + name) == EntryBytes(pack, k)) << name;
  }
}

TEST(Extract, WritesOnlyTheEntriesNamedAndReportsNamesNotListed) {
  const std::string folder = kvr_test::TestFolder();
  const PackBuilder pack = Pack();
  kvr_test::WriteIn(folder, "p.kvr", pack.bytes());
  // The names are out of order, one is in lower case and one is not in the pack. The unknown name
  // makes the run fail, yet the other two are still written, under the names as listed and not as
  // typed.
  const kvr_test::Run run = RunKvr({"extract", "p.kvr", "003.KVR", "001.kvr", "009.KVR", "-o", "chosen"}, folder);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "kvr: p.kvr: no entry named 009.KVR\n");
  EXPECT_EQ(kvr_test::Names(folder + "/chosen"), (std::vector<std::string>{"001.KVR", "003.KVR"}));
  EXPECT_TRUE(fixtures::ReadFileBytes(folder + "/chosen/001.KVR") == EntryBytes(pack, 1));
  EXPECT_TRUE(fixtures::ReadFileBytes(folder + "/chosen/003.KVR") == EntryBytes(pack, 3));
}

TEST(Extract, KeepsWhatExistsUnlessForced) {
  const std::string folder = kvr_test::TestFolder();
  const PackBuilder pack = Pack();
  kvr_test::WriteIn(folder, "p.kvr", pack.bytes());
  std::filesystem::create_directory(folder + "/p");
  // Four bytes that no entry equals, so a replaced file is told from a kept one.
  kvr_test::WriteIn(folder + "/p", "002.KVR", Bytes{'k', 'e', 'e', 'p'});

  kvr_test::Run run = RunKvr({"extract", "p.kvr", "-q"}, folder);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "kvr: p/002.KVR: exists; add --force to replace it\n");
  EXPECT_EQ(run.out, "") << "--quiet";
  EXPECT_TRUE(fixtures::ReadFileBytes(folder + "/p/002.KVR") == (Bytes{'k', 'e', 'e', 'p'}));
  EXPECT_TRUE(fixtures::ReadFileBytes(folder + "/p/003.KVR") == EntryBytes(pack, 3)) << "the others are written";

  // By now the first run has written the other four entries, so this run meets five existing files
  // and must replace them all to end with 0.
  run = RunKvr({"extract", "p.kvr", "--force"}, folder);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(fixtures::ReadFileBytes(folder + "/p/002.KVR") == EntryBytes(pack, 2));
  EXPECT_EQ(kvr_test::Names(folder + "/p").size(), 5u) << "no temporary file left";
}

TEST(Extract, APackCutShortGivesTheEntriesBeforeTheCut) {
  const std::string folder = kvr_test::TestFolder();
  PackBuilder pack = Pack();
  pack.Add(MakeImage(Variant::ShortDC, 20, 20, 6));
  Bytes bytes = pack.bytes();
  // The sixth picture is 6 + 20 * 20 * 2 = 806 bytes long. Taking 20 off the end leaves 786 of it,
  // and the five before it stay whole. The builder keeps the full picture's position, because the
  // cut is made on a copy.
  bytes.resize(bytes.size() - 20);
  kvr_test::WriteIn(folder, "p.kvr", bytes);
  const kvr_test::Run run = RunKvr({"extract", "p.kvr"}, folder);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "kvr: p.kvr: cut short: the picture after 004.KVR, at byte " +
                         std::to_string(pack.entries()[5].position) + ", needs 806 bytes and 786 remain\n");
  EXPECT_EQ(kvr_test::Names(folder + "/p").size(), 5u);
  EXPECT_TRUE(fixtures::ReadFileBytes(folder + "/p/004.KVR") == EntryBytes(pack, 4));
}

}  // namespace
