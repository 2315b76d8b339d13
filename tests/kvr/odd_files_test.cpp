// Files that are not what a command expects: inputs that are no regular file (a named pipe that
// nobody writes, standard input) are refused at once instead of hanging the run, and a standard
// output that cannot be written (a full disk) fails the run instead of passing unseen.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "kvr_fixtures.h"
#include "kvr_tool.h"

using fixtures::MakeImage;
using fixtures::PackBuilder;
using fixtures::Variant;

namespace {

std::string Joined(const std::vector<std::string>& args) {
  std::string line = "kvr";
  for (const std::string& arg : args) line += " " + arg;
  return line;
}

TEST(OddFiles, AnInputThatIsNoRegularFileIsRefusedWithoutWaiting) {
  const std::string folder = kvr_test::TestFolder();
  ASSERT_EQ(mkfifo((folder + "/q.kvr").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((folder + "/r.png").c_str(), 0600), 0);
  // Standard input on a pipe, as `kvr info /dev/stdin` in a pipeline and <(...) have it. Held open
  // for writing here, so that the program's end of it opens at once.
  ASSERT_EQ(mkfifo((folder + "/stdin").c_str(), 0600), 0);
  const int writer = open((folder + "/stdin").c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  kvr_test::RunSetup setup;
  setup.stdinPath = folder + "/stdin";
  setup.timeoutSeconds = 10;
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"info", "q.kvr"}, "kvr: q.kvr: not a regular file\n"},
      {{"list", "q.kvr"}, "kvr: q.kvr: not a regular file\n"},
      {{"extract", "q.kvr"}, "kvr: q.kvr: not a regular file\n"},
      {{"convert", "q.kvr"}, "kvr: q.kvr: not a regular file\n"},
      {{"sheet", "q.kvr", "-o", "s.png"}, "kvr: q.kvr: not a regular file\n"},
      {{"encode", "r.png"}, "kvr: r.png: not a regular file\n"},
      {{"pack", "q.kvr", "r.png", "-o", "p.kvr"},
       "kvr: q.kvr: not a regular file\nkvr: r.png: not a regular file\nkvr: p.kvr: not written: 2 of 2 inputs failed\n"},
      {{"info", "/dev/stdin"}, "kvr: /dev/stdin: not a regular file\n"},
      {{"convert", "/dev/fd/0", "-o", "out"}, "kvr: /dev/fd/0: not a regular file\n"},
      {{"info", "/dev/null"}, "kvr: /dev/null: not a regular file\n"},
  };
  for (const auto& c : cases) {
    const kvr_test::Run run = kvr_test::RunKvrWith(c.args, folder, setup);
    EXPECT_FALSE(run.timedOut) << Joined(c.args) << " hangs";
    EXPECT_EQ(run.exitCode, 1) << Joined(c.args);
    EXPECT_EQ(run.err, c.err) << Joined(c.args);
  }
  close(writer);
  EXPECT_EQ(kvr_test::Names(folder), (std::vector<std::string>{"q.kvr", "r.png", "stdin"})) << "nothing written";
}

TEST(OddFiles, AStandardOutputThatCannotBeWrittenFailsTheRun) {
  const std::string folder = kvr_test::TestFolder();
  PackBuilder pack;
  for (uint32_t i = 0; i < 200; ++i) pack.Add(MakeImage(Variant::ShortDC, 1 + i % 5, 2, i));  // a listing of 12 KB
  pack.Gap(64);
  kvr_test::WriteIn(folder, "p.kvr", pack.bytes());
  kvr_test::RunSetup setup;
  setup.stdoutPath = "/dev/full";
  const std::string writeError = "kvr: write error: No space left on device\n";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--help"}, writeError},
      {{"list", "--help"}, writeError},
      {{"--version"}, writeError},
      {{"info", "p.kvr"}, writeError},
      {{"list", "p.kvr"}, writeError},
      {{"list", "--json", "p.kvr"}, writeError},
      {{"extract", "p.kvr", "000.KVR", "-o", "out"}, writeError},
  };
  for (const auto& c : cases) {
    const kvr_test::Run run = kvr_test::RunKvrWith(c.args, folder, setup);
    EXPECT_EQ(run.exitCode, 1) << Joined(c.args);
    EXPECT_EQ(run.err, c.err) << Joined(c.args);
  }
}

}  // namespace
