// Input files opened, or a clear word on why not: only regular files, and never by waiting on one.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "core/file_bytes.h"
#include "kvr_fixtures.h"
#include "kvr_tool.h"

using fixtures::Bytes;

namespace {

TEST(OpenInputFile, OpensARegularFileOrSaysWhyNot) {
  const std::string folder = kvr_test::TestFolder();
  const std::string path = kvr_test::WriteIn(folder, "file.bin", Bytes(1234, 7));
  std::filesystem::create_directory(folder + "/a-folder");
  ASSERT_EQ(mkfifo((folder + "/pipe").c_str(), 0600), 0);
  int fd = -1;
  uint64_t size = 0;
  ASSERT_TRUE(kvr::OpenInputFile(path, &fd, &size).ok());
  EXPECT_EQ(size, 1234u);
  uint8_t byte = 0;
  EXPECT_EQ(read(fd, &byte, 1), 1) << "reads as any file: the descriptor does not stay non-blocking";
  close(fd);

  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {folder + "/absent.bin", "cannot open: No such file or directory"},
      {folder + "/a-folder", "is a folder"},
      {folder + "/pipe", "not a regular file"},  // without a writer: opening it must not wait
      {"/dev/null", "not a regular file"},
  };
  for (const auto& c : cases) {
    fd = -1;
    size = 77;
    EXPECT_EQ(kvr::OpenInputFile(c.path, &fd, &size).message(), c.message) << c.path;
    EXPECT_EQ(fd, -1) << c.path << ": written on failure";
    EXPECT_EQ(size, 77u) << c.path << ": written on failure";
  }
}

}  // namespace
