// Output files appear whole or not at all: an output that exists is replaced only when asked, a
// writer given up on leaves nothing, and a folder that cannot be written is a clear failure.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "core/output_file.h"
#include "kvr_fixtures.h"
#include "kvr_tool.h"

using fixtures::Bytes;
using fixtures::MakeImage;
using fixtures::Variant;

namespace {

TEST(OutputFile, AnExistingOutputIsReplacedOnlyWhenAskedAndOnlyWhole) {
  const std::string folder = kvr_test::TestFolder();
  const std::string path = folder + "/out.kvr";
  const Bytes old = {1, 2, 3};
  fixtures::WriteFileBytes(path, old);
  const Bytes fresh = MakeImage(Variant::ShortDC, 2, 2);

  kvr::Status status = kvr::WriteWholeFile(path, fresh.data(), fresh.size(), false);
  EXPECT_EQ(status.message(), "exists; add --force to replace it");
  EXPECT_TRUE(fixtures::ReadFileBytes(path) == old);

  {
    // Told to replace, but given up on before Commit: the old file stays.
    kvr::OutputFile file;
    ASSERT_TRUE(file.Open(path, true).ok());
    ASSERT_TRUE(file.Write(fresh.data(), fresh.size()).ok());
  }
  EXPECT_TRUE(fixtures::ReadFileBytes(path) == old);

  {
    // The output appears between Open and Commit: without replace it is left alone.
    const std::string later = folder + "/later.kvr";
    kvr::OutputFile file;
    ASSERT_TRUE(file.Open(later, false).ok());
    ASSERT_TRUE(file.Write(fresh.data(), fresh.size()).ok());
    fixtures::WriteFileBytes(later, old);
    status = file.Commit();
    EXPECT_EQ(status.message(), "exists; add --force to replace it");
    EXPECT_TRUE(fixtures::ReadFileBytes(later) == old);
  }

  ASSERT_TRUE(kvr::WriteWholeFile(path, fresh.data(), fresh.size(), true).ok());
  EXPECT_TRUE(fixtures::ReadFileBytes(path) == fresh);
  EXPECT_EQ(kvr_test::Names(folder), (std::vector<std::string>{"later.kvr", "out.kvr"})) << "a temporary file is left";
}

TEST(OutputFile, AFolderThatCannotBeWrittenIsAClearFailure) {
  const std::string folder = kvr_test::TestFolder();
  const Bytes eight(8, 0);
  kvr::Status status = kvr::WriteWholeFile(folder + "/no-such-folder/out.kvr", eight.data(), eight.size(), false);
  EXPECT_EQ(status.message(), "cannot create: No such file or directory");

  if (geteuid() != 0) {  // root writes anywhere
    const std::string locked = folder + "/locked";
    std::filesystem::create_directory(locked);
    chmod(locked.c_str(), 0555);
    status = kvr::WriteWholeFile(locked + "/out.kvr", eight.data(), eight.size(), false);
    EXPECT_EQ(status.message(), "cannot create: Permission denied");
    chmod(locked.c_str(), 0777);
    EXPECT_TRUE(kvr_test::Names(locked).empty());
  }
}

}  // namespace
