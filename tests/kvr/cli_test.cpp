// The conventions of the command line: help, version, usage errors (exit 2, nothing done), and
// every input failure a user can meet, with its message and exit 1, the other inputs still done.
#include <gtest/gtest.h>

#include <filesystem>

#include "kvr_fixtures.h"
#include "kvr.h"
#include "kvr_tool.h"

using fixtures::Bytes;
using fixtures::MakeImage;
using fixtures::PackBuilder;
using fixtures::Variant;
using kvr_test::RunKvr;

namespace {

// Drives the help test below: a command has its line in the general help and its own --help
// checked only if it stands here.
const char* const kCommands[] = {"info", "list", "extract", "convert", "sheet", "encode", "pack"};

// compare cuts the length down to what text holds, so a text shorter than start compares unequal
// instead of throwing.
bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// Help that was asked for goes to stdout with exit 0. The same usage text, printed because no
// command was given, goes to stderr with exit 2.
TEST(Cli, HelpListsEveryCommandAndEachCommandHasItsOwn) {
  const std::string folder = kvr_test::TestFolder();
  kvr_test::Run run = RunKvr({"--help"}, folder);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(StartsWith(run.out, "Usage: kvr COMMAND")) << run.out;
  for (const char* command : kCommands) {
    // The line break and two spaces match an entry of the command list rather than a mention in
    // running text, and the space after the name keeps a longer word from matching.
    EXPECT_NE(run.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
    const kvr_test::Run help = RunKvr({command, "--help"}, folder);
    EXPECT_EQ(help.exitCode, 0) << command;
    EXPECT_TRUE(StartsWith(help.out, std::string("Usage: kvr ") + command + " ")) << help.out;
    EXPECT_NE(help.out.find("-h, --help"), std::string::npos) << command;
    EXPECT_EQ(help.err, "") << command;
  }
  run = RunKvr({}, folder);
  EXPECT_EQ(run.exitCode, 2) << "no command";
  EXPECT_TRUE(StartsWith(run.err, "Usage: kvr COMMAND"));
}

TEST(Cli, VersionNamesLibkvrsVersion) {
  const kvr_test::Run run = RunKvr({"--version"}, kvr_test::TestFolder());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The library's numbers come from the macros in kvr.h, so this line follows them by itself; the
  // tool's own 1.0 is spelled out and has to be changed here by hand.
  EXPECT_EQ(run.out, "kvr 1.0\nlibkvr " + std::to_string(KVR_VERSION_MAJOR) + "." + std::to_string(KVR_VERSION_MINOR) +
                         "." + std::to_string(KVR_VERSION_PATCH) + "\n");
}

TEST(Cli, UsageErrorsExitWith2AndDoNothing) {
  // Some operands, such as a.png and q.kvr, do not exist in the folder. That the answer is still a
  // usage error shows that the arguments are checked before any input is opened. The refused
  // values also pin the limits and the spelling: 0 lies just below the lowest number of jobs, and
  // Fast and Pp fail because case counts.
  const struct {
    std::vector<std::string> args;
    std::string message;  // the first line on stderr
  } cases[] = {
      {{"frobnicate"}, "kvr: unknown command 'frobnicate'"},
      {{"--frobnicate"}, "kvr: unknown option '--frobnicate'"},
      {{"convert", "--frobnicate", "p.kvr"}, "kvr convert: unknown option '--frobnicate'"},
      {{"convert", "-x", "p.kvr"}, "kvr convert: unknown option '-x'"},
      {{"convert", "p.kvr", "-o"}, "kvr convert: option '-o' needs a value (DIR)"},
      {{"info", "--json=yes", "p.kvr"}, "kvr info: option '--json' takes no value"},
      {{"info"}, "kvr info: missing operand: FILE..."},
      {{"list", "p.kvr", "q.kvr"}, "kvr list: unexpected operand 'q.kvr'"},
      {{"convert", "--format", "gif", "p.kvr"}, "kvr convert: --format is png or bmp, not 'gif'"},
      {{"convert", "--jobs", "0", "p.kvr"}, "kvr convert: --jobs takes a number from 1 to 1024, not '0'"},
      {{"convert", "-j", "many", "p.kvr"}, "kvr convert: --jobs takes a number from 1 to 1024, not 'many'"},
      {{"convert", "--compression", "max", "p.kvr"}, "kvr convert: --compression is fast, default or best, not 'max'"},
      {{"convert", "--format", "bmp", "--compression=best", "p.kvr"},
       "kvr convert: --compression is for PNG files, and --format bmp writes BMP"},
      {{"sheet", "p.kvr", "-o", "s.png", "--compression", "9"}, "kvr sheet: --compression is fast, default or best, not '9'"},
      {{"thumbnail", "p.kvr", "t.png", "--compression", "Fast"},
       "kvr thumbnail: --compression is fast, default or best, not 'Fast'"},
      {{"sheet", "p.kvr"}, "kvr sheet: missing -o SHEET.png"},
      {{"sheet", "p.kvr", "-o", "s.png", "--cell", "8"}, "kvr sheet: --cell takes a number from 16 to 1024, not '8'"},
      {{"sheet", "p.kvr", "-o", "s.png", "--columns", "0"}, "kvr sheet: --columns takes a number from 1 to 1000, not '0'"},
      {{"encode"}, "kvr encode: missing operand: INPUT.png..."},
      {{"encode", "a.png", "--variant", "Pp"}, "kvr encode: --variant is auto, pp, PP, DC, long4 or long8, not 'Pp'"},
      {{"encode", "a.png", "--dither=yes"}, "kvr encode: option '--dither' takes no value"},
      {{"encode", "a.png", "-j", "0"}, "kvr encode: --jobs takes a number from 1 to 1024, not '0'"},
      {{"pack", "p.kvr"}, "kvr pack: missing -o PACK"},
      {{"pack", "p.kvr", "-o", "q.kvr", "--variant", "long16"}, "kvr pack: --variant is auto, pp, PP, DC, long4 or long8, not 'long16'"},
      // An empty value names no file, not the working folder.
      {{"convert", "p.kvr", "-o", ""}, "kvr convert: option '-o' needs a value (DIR), not ''"},
      {{"convert", "p.kvr", "--output="}, "kvr convert: option '--output' needs a value (DIR), not ''"},
      {{"extract", "p.kvr", "-o", ""}, "kvr extract: option '-o' needs a value (DIR), not ''"},
      {{"encode", "a.png", "-o", ""}, "kvr encode: option '-o' needs a value (OUT), not ''"},
      {{"sheet", "p.kvr", "-o", ""}, "kvr sheet: option '-o' needs a value (SHEET.png), not ''"},
      {{"pack", "p.kvr", "-o", ""}, "kvr pack: option '-o' needs a value (PACK), not ''"},
  };
  for (const auto& c : cases) {
    // Each case asks for its own folder, so a stray file is reported against the command that
    // wrote it.
    const std::string folder = kvr_test::TestFolder();
    // A valid pack of two pictures, so that exit 2 cannot be put down to a bad input.
    kvr_test::WriteIn(folder, "p.kvr", PackBuilder().Add(MakeImage(Variant::ShortPP, 4, 4)).Add(MakeImage(Variant::ShortPP, 4, 4)).bytes());
    const kvr_test::Run run = RunKvr(c.args, folder);
    EXPECT_EQ(run.exitCode, 2) << c.message;
    // Takes the first line alone, because the hint checked next follows on a later one. Without a
    // line break, find gives npos and substr returns the whole text.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.message);
    EXPECT_NE(run.err.find("\nTry 'kvr"), std::string::npos) << c.message;
    EXPECT_EQ(run.out, "") << c.message;
    // Catches an output file or folder made before the error was noticed: p.kvr must be the only
    // name left.
    EXPECT_EQ(kvr_test::Names(folder), std::vector<std::string>{"p.kvr"}) << c.message << ": nothing written";
  }
}

// The cases share one folder, as none of them may write into it; the single check after the loop
// covers them all. Exit 1 sets these failures of an input apart from the usage errors, which exit
// with 2.
TEST(Cli, EveryInputFailureIsNamedAndExitsWith1) {
  const std::string folder = kvr_test::TestFolder();
  kvr_test::WriteIn(folder, "text.txt", Bytes(400, 'a'));
  kvr_test::WriteIn(folder, "picture.kvr", MakeImage(Variant::ShortPP, 8, 8));
  std::filesystem::create_directory(folder + "/sub");
  const std::string missing = "kvr: missing.kvr: cannot open: No such file or directory\n";
  // The same input gets a different message by what the command accepts: text.txt is not a KVR
  // pack to list, neither picture nor pack to convert, and not a PNG file to encode. A valid lone
  // picture is named as such where a pack is needed. The pack command adds a second line, since
  // one failed input means that its output is not written at all.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"info", "missing.kvr"}, missing},
      {{"list", "missing.kvr"}, missing},
      {{"extract", "missing.kvr"}, missing},
      {{"convert", "missing.kvr"}, missing},
      {{"sheet", "missing.kvr", "-o", "s.png"}, missing},
      {{"info", "sub"}, "kvr: sub: is a folder\n"},
      {{"convert", "sub"}, "kvr: sub: is a folder\n"},
      {{"list", "text.txt"}, "kvr: text.txt: not a KVR pack\n"},
      {{"extract", "text.txt"}, "kvr: text.txt: not a KVR pack\n"},
      {{"sheet", "text.txt", "-o", "s.png"}, "kvr: text.txt: not a KVR pack\n"},
      {{"convert", "text.txt"}, "kvr: text.txt: neither a KVR picture nor a KVR pack\n"},
      {{"list", "picture.kvr"}, "kvr: picture.kvr: not a KVR pack but a single KVR picture\n"},
      {{"extract", "picture.kvr", "-o", "x"}, "kvr: picture.kvr: not a KVR pack but a single KVR picture\n"},
      {{"encode", "missing.png"}, "kvr: missing.png: cannot open: No such file or directory\n"},
      {{"encode", "sub", "-o", "x.kvr"}, "kvr: sub: is a folder\n"},
      {{"encode", "text.txt", "-o", "x.kvr"}, "kvr: text.txt: not a PNG file\n"},
      {{"pack", "missing.kvr", "-o", "p.kvr"},
       "kvr: missing.kvr: cannot open: No such file or directory\nkvr: p.kvr: not written: 1 of 1 input failed\n"},
  };
  for (const auto& c : cases) {
    const kvr_test::Run run = RunKvr(c.args, folder);
    EXPECT_EQ(run.exitCode, 1) << c.err;
    // Compares the whole of stderr, so an extra line or a second report of the same failure breaks
    // the test too.
    EXPECT_EQ(run.err, c.err);
  }
  // Covers the outputs named in the cases, such as s.png, x, x.kvr and p.kvr: a failed input must
  // not leave an empty file or folder behind.
  EXPECT_EQ(kvr_test::Names(folder), (std::vector<std::string>{"picture.kvr", "sub", "text.txt"})) << "nothing written";
}

// One bad input makes the exit code 1 but must not cost the others their output.
TEST(Cli, TheOtherInputsAreStillDone) {
  const std::string folder = kvr_test::TestFolder();
  kvr_test::WriteIn(folder, "text.txt", Bytes(400, 'a'));
  kvr_test::WriteIn(folder, "good.kvr", MakeImage(Variant::ShortDC, 8, 8));
  // The two bad inputs stand before the good one, so a run that stopped at the first failure would
  // never reach good.kvr.
  kvr_test::Run run = RunKvr({"convert", "missing.kvr", "text.txt", "good.kvr", "-o", "out"}, folder);
  EXPECT_EQ(run.exitCode, 1);
  // The messages are expected in the order of the arguments, and the good input adds nothing to
  // stderr.
  EXPECT_EQ(run.err,
            "kvr: missing.kvr: cannot open: No such file or directory\n"
            "kvr: text.txt: neither a KVR picture nor a KVR pack\n");
  // A lone picture goes straight into the output folder under its own name, and the summary counts
  // it as 1 of 1. The inputs that failed get no summary line.
  EXPECT_EQ(run.out, "good.kvr: 1 of 1 picture converted into out/good.png\n");
  EXPECT_EQ(kvr_test::Names(folder + "/out"), std::vector<std::string>{"good.png"});

  // The same rule for a command that writes no files: the answer for good.kvr still reaches
  // stdout, while the missing file sets the exit code.
  run = RunKvr({"info", "missing.kvr", "good.kvr"}, folder);
  EXPECT_EQ(run.exitCode, 1);
  // The size is 6 + 8 * 8 * 2 = 134 bytes: the file stores two bytes for a pixel, although the
  // picture is reported as 24-bit.
  EXPECT_EQ(run.out, "good.kvr: KVR picture, DC, 8 x 8, 24-bit, 134 bytes\n");
}

}  // namespace
