// Packs appear whole or not at all: a pack with a bad input, a writer given up on, a pack of
// nothing.
#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "encode/encoder.h"
#include "kvr_fixtures.h"

using fixtures::Bytes;
using fixtures::MakeImage;
using fixtures::Variant;

namespace {

// A fresh empty folder in the scratch area.
std::string Folder(const std::string& name) {
  const std::string path = fixtures::ScratchPath(name);
  mkdir(path.c_str(), 0777);
  return path;
}

// The names in `folder`, hidden ones included.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // Leaves out just the two names that stand for the folder and its parent, so a temporary file
    // with a leading dot still counts as left behind.
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

TEST(PackWriter, APackWithABadInputIsNeverWritten) {
  const Bytes good = MakeImage(Variant::ShortPP, 4, 4);
  Bytes trailing = MakeImage(Variant::Shortpp, 3, 3);
  // The 3 x 3 picture is 42 bytes long, so this byte makes 43, the two numbers in the message
  // expected below.
  trailing.push_back(7);
  struct Case {
    const char* name;
    Bytes bad;
    std::string want;
  };
  const Case cases[] = {
      {"not a picture", Bytes(40, 0xEE), "not a KVR picture"},
      {"a picture and a byte", trailing, "not a single KVR picture: the picture ends at byte 42 of 43"},
      {"a picture cut short", Bytes(good.begin(), good.end() - 1), "truncated KVR picture: 533 bytes of 534"},
  };
  int counter = 0;
  for (const Case& c : cases) {
    // A folder for each case, so that a leftover is blamed on the case that made it.
    const std::string folder = Folder("bad-input-" + std::to_string(counter++));
    const std::string path = folder + "/pack.dat";
    {
      // The inner block ends the writer's life before the folder is listed; its destructor has to
      // clear away whatever it had begun.
      encoder::PackWriter writer;
      ASSERT_TRUE(writer.Open(path, false).ok()) << c.name;
      // A good picture goes in first, so the writer holds real content when it is abandoned.
      ASSERT_TRUE(writer.Add(good.data(), good.size()).ok()) << c.name;
      const kvr::Status status = writer.Add(c.bad.data(), c.bad.size());
      ASSERT_FALSE(status.ok()) << c.name;
      EXPECT_EQ(status.message(), c.want) << c.name;
      EXPECT_EQ(writer.pictures(), 1u) << c.name << ": the refused picture is not counted";
      // The command gives up here: the writer goes without Finish.
    }
    EXPECT_TRUE(Names(folder).empty()) << c.name << ": something was left in the folder";
  }
}

TEST(PackWriter, ARefusedInputLeavesThePackAsItWas) {
  const std::string folder = Folder("skip-input");
  const std::string path = folder + "/pack.dat";
  const Bytes first = MakeImage(Variant::ShortDC, 3, 3, 1);
  const Bytes second = MakeImage(Variant::Shortpp, 5, 1, 2);
  encoder::PackWriter writer;
  ASSERT_TRUE(writer.Open(path, false).ok());
  ASSERT_TRUE(writer.Add(first.data(), first.size()).ok());
  const Bytes junk(100, 0x11);
  // Refused between two good pictures: the second must land right after the first, with no trace
  // of the 100 junk bytes.
  EXPECT_FALSE(writer.Add(junk.data(), junk.size()).ok());
  ASSERT_TRUE(writer.Add(second.data(), second.size()).ok());
  EXPECT_FALSE(fixtures::FileExists(path)) << "the pack has its name before Finish";
  ASSERT_TRUE(writer.Finish().ok());
  Bytes want = first;
  want.insert(want.end(), second.begin(), second.end());
  // The pictures take 64 bytes and the pack 280, so 216 zeros follow. Counted from the second
  // picture's start, its 40 bytes and the zeros make 256.
  want.resize(24 + 256, 0);  // 24 + 40 bytes, and zeros until 256 follow the first picture
  EXPECT_TRUE(fixtures::ReadFileBytes(path) == want);
  // Finish must leave the pack alone in the folder, with no working file beside it.
  EXPECT_EQ(Names(folder), std::vector<std::string>{"pack.dat"});
}

TEST(PackWriter, APackOfNothingIsRefused) {
  const std::string folder = Folder("empty-pack");
  encoder::PackWriter writer;
  ASSERT_TRUE(writer.Open(folder + "/pack.dat", false).ok());
  // Open succeeds with no picture yet; that none came is known only at Finish, so the refusal
  // belongs here.
  const kvr::Status status = writer.Finish();
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.message(), "a pack needs at least one picture");
}

}  // namespace
