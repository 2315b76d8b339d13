// The progress bar: on a terminal while several entries are extracted, converted, drawn, encoded
// or packed, never with --quiet, never for a single entry, and nothing of it on a pipe; within
// the terminal's width, or left out where no bar fits; counting only the work that is done.
#include <gtest/gtest.h>

#include <algorithm>

#include "kvr_fixtures.h"
#include "kvr_tool.h"

using fixtures::Bytes;
using fixtures::MakeImage;
using fixtures::PackBuilder;
using fixtures::Variant;

namespace {

// Fills the folder with the inputs of all the tests that call it: a pack of six, a single picture,
// and e0 to e5 both as KVR and as PNG files. Returns the pack's name.
std::string PackIn(const std::string& folder) {
  PackBuilder pack;
  for (uint32_t i = 0; i < 6; ++i) pack.Add(MakeImage(i % 2 ? Variant::ShortDC : Variant::Long8, 30, 20, i + 1));
  kvr_test::WriteIn(folder, "six.kvr", pack.bytes());
  kvr_test::WriteIn(folder, "one.kvr", MakeImage(Variant::ShortPP, 5, 5));
  // Six pictures, and six PNG files of them, for encode and pack.
  for (uint32_t i = 0; i < 6; ++i) {
    kvr_test::WriteIn(folder, "e" + std::to_string(i) + ".kvr", MakeImage(Variant::ShortDC, 20 + i, 10, i + 1));
  }
  // Writes e0.png to e5.png next to their sources, which the encode case takes as its inputs.
  // --quiet keeps the run's own output out of the way.
  EXPECT_EQ(kvr_test::RunKvr({"convert", "--quiet", "e0.kvr", "e1.kvr", "e2.kvr", "e3.kvr", "e4.kvr", "e5.kvr"}, folder)
                .exitCode,
            0);
  return "six.kvr";
}

TEST(Progress, ABarOnATerminalForSeveralEntries) {
  const struct {
    std::vector<std::string> args;
    // The text a bar begins with, up to its opening bracket. It is looked for right after a "\r",
    // so it must stand at the start of a line.
    std::string label;
  } cases[] = {
      {{"convert", "six.kvr", "-o", "png"}, "converting ["},
      {{"extract", "six.kvr", "-o", "kvr"}, "extracting six.kvr ["},
      {{"sheet", "six.kvr", "-o", "sheet.png"}, "drawing six.kvr ["},
      {{"pack", "e0.kvr", "e1.kvr", "e2.kvr", "e3.kvr", "e4.kvr", "e5.kvr", "-o", "p.kvr"}, "packing p.kvr ["},
      {{"encode", "e0.png", "e1.png", "e2.png", "e3.png", "e4.png", "e5.png", "-o", "kvr"}, "encoding ["},
  };
  for (const auto& c : cases) {
    // A new folder for each case, so no output exists beforehand and no case needs --force.
    const std::string folder = kvr_test::TestFolder();
    PackIn(folder);
    const kvr_test::Run run = kvr_test::RunKvrOnTerminal(c.args, folder);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("\r" + c.label), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("] 0/6"), std::string::npos) << "drawn at the start: " << run.out;
    EXPECT_NE(run.out.find("] 6/6"), std::string::npos) << "drawn at the end: " << run.out;
    // Return to the first column, then clear to the end of the line, so that later text does not
    // land on the remains of the bar.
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
  // The terminal turns the newline into "\r\n", while the same kind of line read from a pipe below
  // ends in "\n" alone. The exact match also rules out a bar before it.
  EXPECT_EQ(run.out, "one.kvr: 1 of 1 picture converted into one/one.png\r\n") << "one entry: no bar";

  run = kvr_test::RunKvr({"convert", "six.kvr", "-o", "pipe"}, folder);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "") << "a pipe: no bar";
  EXPECT_EQ(run.out, "six.kvr: 6 of 6 pictures converted into pipe/six\n");
}

// The bars drawn in what a terminal received: each from a "\r" to the next "\r" or the
// "\033[K" that clears what an earlier, longer line left.
std::vector<std::string> BarsIn(const std::string& terminal, size_t total) {
  std::vector<std::string> bars;
  size_t at = 0;
  while ((at = terminal.find('\r', at)) != std::string::npos) {
    // npos is the largest size_t, so min picks whichever mark exists, and gives npos only when
    // neither does and the line runs to the end.
    const size_t end = std::min(terminal.find('\r', at + 1), terminal.find("\033[K", at + 1));
    const std::string line = terminal.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    // Keeps only lines with a closing bracket and the total, such as "] 3/6", so the summary and
    // cleared lines are not taken for bars.
    if (line.find("] ") != std::string::npos && line.find("/" + std::to_string(total)) != std::string::npos) {
      bars.push_back(line);
    }
    // Steps past this "\r" alone and not past the line, as the mark that ends one bar may be the
    // one that starts the next.
    ++at;
  }
  return bars;
}

TEST(Progress, FitsTheTerminalOrIsLeftOut) {
  const std::string folder = kvr_test::TestFolder();
  PackBuilder pack;
  for (uint32_t i = 0; i < 6; ++i) pack.Add(MakeImage(Variant::ShortDC, 40, 30, i + 1));
  // The name is 27 characters long, so "extracting ", the name and " [" take 40 before the bar
  // itself begins. From 40 columns down the full label cannot fit, and the line has to be
  // shortened or dropped.
  kvr_test::WriteIn(folder, "a-pack-of-a-longer-name.kvr", pack.bytes());
  const struct {
    unsigned columns;
    bool bar;
  } cases[] = {{100, true}, {40, true}, {33, true}, {20, true}, {12, true}, {10, false}, {8, false}};
  for (const auto& c : cases) {
    kvr_test::RunSetup setup;
    setup.terminalColumns = c.columns;
    // All widths extract into the same folder, so every run after the first finds its files there
    // and needs -f.
    const kvr_test::Run run =
        kvr_test::RunKvrWith({"extract", "a-pack-of-a-longer-name.kvr", "-o", "x", "-f"}, folder, setup);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    const std::vector<std::string> bars = BarsIn(run.out, 6);
    // Checks both directions: a bar where one fits, and none at 10 and 8 columns.
    EXPECT_EQ(!bars.empty(), c.bar) << c.columns << " columns: " << run.out;
    for (const std::string& bar : bars) {
      // Strictly less, so a bar leaves the last column free. One that filled the line could make a
      // terminal wrap, and "\r" would then return to the wrong row.
      EXPECT_LT(bar.size(), c.columns) << "wider than a terminal of " << c.columns << ": " << bar;
    }
  }
}

TEST(Progress, CountsOnlyTheWorkItWillDo) {
  const std::string folder = kvr_test::TestFolder();
  PackBuilder pack;
  for (uint32_t i = 0; i < 6; ++i) pack.Add(MakeImage(Variant::ShortDC, 40, 30, i + 1));
  Bytes bytes = pack.bytes();
  // The whole picture takes 6 + 2 x 40 x 30 = 2406 bytes, so 2306 remain of it once the last 100
  // are dropped.
  const Bytes cut = MakeImage(Variant::ShortDC, 40, 30, 7);
  bytes.insert(bytes.end(), cut.begin(), cut.end() - 100);  // a seventh picture, cut short
  kvr_test::WriteIn(folder, "cut.kvr", bytes);
  const kvr_test::Run run = kvr_test::RunKvrOnTerminal({"convert", "cut.kvr", "-o", "png"}, folder);
  // The run fails because of the cut, yet the six whole pictures are still converted and the bar
  // reaches its end.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.out.find("] 6/6"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("/7"), std::string::npos) << "the cut is no work: " << run.out;
}

}  // namespace
