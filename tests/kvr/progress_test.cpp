// The progress bar: on a terminal while several entries are extracted, converted, drawn, encoded
// or packed, never with --quiet, never for a single entry, and nothing of it on a pipe.
#include <gtest/gtest.h>

#include "kvr_fixtures.h"
#include "kvr_tool.h"

using fixtures::MakeImage;
using fixtures::PackBuilder;
using fixtures::Variant;

namespace {

std::string PackIn(const std::string& folder) {
  PackBuilder pack;
  for (uint32_t i = 0; i < 6; ++i) pack.Add(MakeImage(i % 2 ? Variant::ShortDC : Variant::Long8, 30, 20, i + 1));
  kvr_test::WriteIn(folder, "six.kvr", pack.bytes());
  kvr_test::WriteIn(folder, "one.kvr", MakeImage(Variant::ShortPP, 5, 5));
  // Six pictures, and six PNG files of them, for encode and pack.
  for (uint32_t i = 0; i < 6; ++i) {
    kvr_test::WriteIn(folder, "e" + std::to_string(i) + ".kvr", MakeImage(Variant::ShortDC, 20 + i, 10, i + 1));
  }
  EXPECT_EQ(kvr_test::RunKvr({"convert", "--quiet", "e0.kvr", "e1.kvr", "e2.kvr", "e3.kvr", "e4.kvr", "e5.kvr"}, folder)
                .exitCode,
            0);
  return "six.kvr";
}

TEST(Progress, ABarOnATerminalForSeveralEntries) {
  const struct {
    std::vector<std::string> args;
    std::string label;
  } cases[] = {
      {{"convert", "six.kvr", "-o", "png"}, "converting ["},
      {{"extract", "six.kvr", "-o", "kvr"}, "extracting six.kvr ["},
      {{"sheet", "six.kvr", "-o", "sheet.png"}, "drawing six.kvr ["},
      {{"pack", "e0.kvr", "e1.kvr", "e2.kvr", "e3.kvr", "e4.kvr", "e5.kvr", "-o", "p.kvr"}, "packing p.kvr ["},
      {{"encode", "e0.png", "e1.png", "e2.png", "e3.png", "e4.png", "e5.png", "-o", "kvr"}, "encoding ["},
  };
  for (const auto& c : cases) {
    const std::string folder = kvr_test::TestFolder();
    PackIn(folder);
    const kvr_test::Run run = kvr_test::RunKvrOnTerminal(c.args, folder);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("\r" + c.label), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("] 0/6"), std::string::npos) << "drawn at the start: " << run.out;
    EXPECT_NE(run.out.find("] 6/6"), std::string::npos) << "drawn at the end: " << run.out;
    EXPECT_NE(run.out.find("\r\033[K"), std::string::npos) << "the line given back: " << run.out;
  }
}

TEST(Progress, NoBarWithQuietForOneEntryOrOnAPipe) {
  const std::string folder = kvr_test::TestFolder();
  PackIn(folder);
  kvr_test::Run run = kvr_test::RunKvrOnTerminal({"convert", "six.kvr", "-o", "quiet", "--quiet"}, folder);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "") << "--quiet: neither a bar nor a summary";

  run = kvr_test::RunKvrOnTerminal({"convert", "one.kvr", "-o", "one"}, folder);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "one.kvr: 1 of 1 picture converted into one/one.png\r\n") << "one entry: no bar";

  run = kvr_test::RunKvr({"convert", "six.kvr", "-o", "pipe"}, folder);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "") << "a pipe: no bar";
  EXPECT_EQ(run.out, "six.kvr: 6 of 6 pictures converted into pipe/six\n");
}

}  // namespace
