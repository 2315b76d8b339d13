// Whole input files read, or a clear word on why not.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/file_bytes.h"
#include "kvr_fixtures.h"
#include "kvr_tool.h"

using fixtures::Bytes;

namespace {

TEST(ReadWholeFile, ReadsEveryByteOrSaysWhyNot) {
  const std::string folder = kvr_test::TestFolder();
  Bytes content(200000);
  for (size_t k = 0; k < content.size(); ++k) content[k] = static_cast<uint8_t>(k * 31);
  const std::string path = kvr_test::WriteIn(folder, "read-whole.bin", content);
  Bytes have = {9};
  ASSERT_TRUE(kvr::ReadWholeFile(path, &have).ok());
  EXPECT_TRUE(have == content);

  have = {9};
  const kvr::Status missing = kvr::ReadWholeFile(folder + "/absent.bin", &have);
  EXPECT_EQ(missing.message(), "cannot open: No such file or directory");
  std::filesystem::create_directory(folder + "/a-folder");
  const kvr::Status isFolder = kvr::ReadWholeFile(folder + "/a-folder", &have);
  EXPECT_EQ(isFolder.message(), "is a folder");
  EXPECT_EQ(have, Bytes{9}) << "written on failure";
}

}  // namespace
