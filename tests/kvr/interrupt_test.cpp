// Ctrl-C, a closed terminal and kill, sent to a running kvr half way through its work: every
// temporary file of the run is removed, the progress line is cleared, and the run ends as the
// signal ends a program; a signal ignored from the start (nohup) changes nothing.
#include <gtest/gtest.h>
#include <png.h>

#include <csignal>
#include <filesystem>

#include "kvr_fixtures.h"
#include "kvr_tool.h"
#include "png_fixture.h"

using fixtures::Bytes;
using fixtures::MakeImage;
using fixtures::PackBuilder;
using fixtures::Variant;

namespace {

constexpr uint32_t kEntries = 16;
constexpr uint32_t kPhotos = 4;

// A pack large enough that converting it takes a good while (half a second and more): pictures of
// direct-colour noise, which PNG compression works hard on.
void WritePack(const std::string& folder) {
  PackBuilder pack;
  for (uint32_t i = 0; i < kEntries; ++i) pack.Add(MakeImage(Variant::ShortDC, 512, 512, i + 1));
  kvr_test::WriteIn(folder, "big.kvr", pack.bytes());
}

// PNG files of photograph-like pictures, which --variant PP quantises, slowly.
void WritePhotos(const std::string& folder) {
  for (uint32_t i = 0; i < kPhotos; ++i) {
    png_fixture::PngPicture picture;
    picture.width = 320;
    picture.height = 240;
    picture.colourType = PNG_COLOR_TYPE_RGB;
    const Bytes rgb = fixtures::PhotoLikeRgb(picture.width, picture.height, i + 1);
    picture.samples.assign(rgb.begin(), rgb.end());
    kvr_test::WriteIn(folder, "photo" + std::to_string(i) + ".png", png_fixture::WritePng(picture));
  }
}

// A setup that sends `signal` once the run has begun writing: once a temporary file of it shows.
kvr_test::RunSetup SignalWhenWriting(const std::string& folder, int signal, bool* sent) {
  kvr_test::RunSetup setup;
  setup.whileRunning = [folder, signal, sent](pid_t child) {
    if (*sent || kvr_test::TemporaryFilesIn(folder).empty()) return;
    kill(child, signal);
    *sent = true;
  };
  return setup;
}

std::vector<std::string> PhotoArgs(std::vector<std::string> args) {
  for (uint32_t i = 0; i < kPhotos; ++i) args.push_back("photo" + std::to_string(i) + ".png");
  return args;
}

TEST(Interrupts, LeaveNoTemporaryFileAndEndTheRunAsTheSignalDoes) {
  const std::string folder = kvr_test::TestFolder();
  WritePack(folder);
  WritePhotos(folder);
  const struct {
    const char* why;
    std::vector<std::string> args;
    int signal;
  } cases[] = {
      {"Ctrl-C during a conversion on four jobs", {"convert", "big.kvr", "-j", "4", "-o", "out"}, SIGINT},
      {"kill during a conversion", {"convert", "big.kvr", "-j", "2", "-o", "out"}, SIGTERM},
      {"a terminal gone during a conversion on one job", {"convert", "big.kvr", "-j", "1", "-o", "out"}, SIGHUP},
      {"Ctrl-C while a sheet is drawn", {"sheet", "big.kvr", "-o", "out/sheet.png"}, SIGINT},
      {"kill while PNG files are encoded", PhotoArgs({"encode", "--variant", "PP", "-j", "2", "-o", "out"}), SIGTERM},
      {"Ctrl-C while a pack is written", PhotoArgs({"pack", "--variant", "PP", "-o", "out/p.kvr"}), SIGINT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::filesystem::remove_all(folder + "/out");
    bool sent = false;
    const kvr_test::Run run = kvr_test::RunKvrWith(c.args, folder, SignalWhenWriting(folder, c.signal, &sent));
    ASSERT_TRUE(sent) << "the run ended before it could be interrupted: " << run.err;
    EXPECT_EQ(run.signal, c.signal) << "exit " << run.exitCode << ": " << run.err;
    EXPECT_EQ(kvr_test::TemporaryFilesIn(folder), std::vector<std::string>{});
  }
  std::filesystem::remove_all(folder);
}

TEST(Interrupts, ASignalIgnoredFromTheStartStaysIgnored) {
  const std::string folder = kvr_test::TestFolder();
  WritePack(folder);
  bool sent = false;
  kvr_test::RunSetup setup = SignalWhenWriting(folder, SIGHUP, &sent);
  setup.ignoredSignals = {SIGHUP};  // as nohup starts it
  const kvr_test::Run run = kvr_test::RunKvrWith({"convert", "big.kvr", "-j", "2", "-o", "out"}, folder, setup);
  ASSERT_TRUE(sent);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "big.kvr: 16 of 16 pictures converted into out/big\n");
  std::filesystem::remove_all(folder);
}

TEST(Interrupts, ClearTheProgressLine) {
  const std::string folder = kvr_test::TestFolder();
  WritePack(folder);
  bool sent = false;
  kvr_test::RunSetup setup = SignalWhenWriting(folder, SIGINT, &sent);
  setup.terminalColumns = 80;
  const kvr_test::Run run = kvr_test::RunKvrWith({"convert", "big.kvr", "-j", "2", "-o", "out"}, folder, setup);
  ASSERT_TRUE(sent);
  EXPECT_EQ(run.signal, SIGINT);
  ASSERT_NE(run.out.find("] 0/16"), std::string::npos) << "a bar was drawn: " << run.out;
  const std::string clear = "\r\033[K";
  ASSERT_GE(run.out.size(), clear.size());
  EXPECT_EQ(run.out.substr(run.out.size() - clear.size()), clear) << "the last the terminal got: " << run.out;
  std::filesystem::remove_all(folder);
}

}  // namespace
