// What a run writes never costs the user a file: no two inputs of one run write the same output,
// no output replaces an input (by another name or a hard link too), --force keeps the replaced
// file's permission bits, and an output may have any name the folder takes.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <map>

#include "kvr_fixtures.h"
#include "kvr_tool.h"
#include "png_fixture.h"

using fixtures::Bytes;
using fixtures::MakeImage;
using fixtures::PackBuilder;
using fixtures::Variant;
using kvr_test::RunKvr;

namespace {

// The images take seed, seed + 1 and seed + 2, so PackOf(1) and PackOf(10) have no seed in common.
Bytes PackOf(uint32_t seed) {
  PackBuilder pack;
  for (uint32_t i = 0; i < 3; ++i) pack.Add(MakeImage(Variant::ShortPP, 6 + i, 5, seed + i));
  return pack.bytes();
}

// Grey although the colour type is RGB: all 36 samples, three for each of the 12 pixels, have the
// same level.
Bytes GreyPng(uint32_t level) {
  png_fixture::PngPicture picture;
  picture.width = 4;
  picture.height = 3;
  picture.colourType = PNG_COLOR_TYPE_RGB;
  picture.samples.assign(3 * 4 * 3, level);
  return png_fixture::WritePng(picture);
}

// Every file below `folder` with its bytes, by path from `folder`.
std::map<std::string, Bytes> Contents(const std::string& folder) {
  std::map<std::string, Bytes> contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // Folders are passed over, so an empty one that a run leaves behind makes no difference. Paths
    // relative to `folder` let two trees in different places be compared.
    if (entry.is_regular_file()) {
      contents[std::filesystem::relative(entry.path(), folder)] = fixtures::ReadFileBytes(entry.path());
    }
  }
  return contents;
}

// Each case runs twice on equal trees: `alone`, with the first input only, in the reference, and
// `args`, with both inputs, in the test's folder. Equal contents afterwards prove two things at
// once: the first input was finished as usual, and the second left no trace. The exit status is 1
// all the same, since one input was refused.
TEST(Outputs, NoTwoInputsOfARunWriteOneFile) {
  const struct {
    const char* why;
    std::vector<std::string> args;
    std::string err;
    std::vector<std::string> alone;  // the first input alone: the run must leave what it leaves
  } cases[] = {
      {"two packs of one name", {"convert", "x/p.kvr", "y/p.kvr", "-o", "out", "-f"},
       "kvr: y/p.kvr: out/p/000.png is the output of x/p.kvr already\n", {"convert", "x/p.kvr", "-o", "out"}},
      {"the same without --force", {"convert", "x/p.kvr", "y/p.kvr", "-o", "out"},
       "kvr: y/p.kvr: out/p/000.png is the output of x/p.kvr already\n", {"convert", "x/p.kvr", "-o", "out"}},
      {"two pictures of one stem", {"convert", "a.kvr", "a.dat", "-o", "out", "--jobs", "2"},
       "kvr: a.dat: out/a.png is the output of a.kvr already\n", {"convert", "a.kvr", "-o", "out"}},
      {"one folder by two names", {"convert", "a.kvr", "sub/../a.dat"},
       "kvr: sub/../a.dat: sub/../a.png is the output of a.kvr already\n", {"convert", "a.kvr"}},
      {"a picture in the folder of a pack's pictures", {"convert", "x/p.kvr", "x/p/000.kvr"},
       "kvr: x/p/000.kvr: x/p/000.png is the output of x/p.kvr already\n", {"convert", "x/p.kvr"}},
      {"two PNG files of one stem", {"encode", "b.png", "sub/b.png", "-o", "out"},
       "kvr: sub/b.png: out/b.kvr is the output of b.png already\n", {"encode", "b.png", "-o", "out/"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Emptied anew for each case, so that outputs of the case before cannot be met by a run
    // without -f.
    const std::string folder = kvr_test::TestFolder();
    std::filesystem::create_directories(folder + "/x/p");
    std::filesystem::create_directories(folder + "/y");
    std::filesystem::create_directories(folder + "/sub");
    kvr_test::WriteIn(folder, "x/p.kvr", PackOf(1));
    kvr_test::WriteIn(folder, "y/p.kvr", PackOf(10));
    // Its picture would go to x/p/000.png, the very place of the first picture of x/p.kvr when
    // that is converted beside itself.
    kvr_test::WriteIn(folder, "x/p/000.kvr", MakeImage(Variant::ShortDC, 3, 3, 20));
    kvr_test::WriteIn(folder, "a.kvr", MakeImage(Variant::ShortPP, 4, 4, 30));
    kvr_test::WriteIn(folder, "a.dat", MakeImage(Variant::ShortDC, 5, 5, 31));
    kvr_test::WriteIn(folder, "b.png", GreyPng(40));
    kvr_test::WriteIn(folder, "sub/b.png", GreyPng(200));
    // Beside the test's folder, not in it, or Contents would list the copy as well. TestFolder
    // does not empty this one, so it is removed here before each copy, and the copy is taken
    // before either run.
    const std::string reference = folder + "-reference";
    std::filesystem::remove_all(reference);
    std::filesystem::copy(folder, reference, std::filesystem::copy_options::recursive);
    // If the reference run failed, the comparison below would prove nothing, so the test stops
    // here.
    ASSERT_EQ(RunKvr(c.alone, reference).exitCode, 0);

    const kvr_test::Run run = RunKvr(c.args, folder);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(Contents(folder), Contents(reference)) << "the refused input wrote nothing";
  }
}

// Each case passes -f, so the refusal cannot come from the output merely existing: it has to come
// from the output being an input of the same run.
TEST(Outputs, NoOutputReplacesAnInput) {
  const struct {
    const char* why;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"entries extracted beside their pack", {"extract", "d/000.KVR", "-o", "d", "-f"},
       "kvr: d/000.KVR: the output d/000.KVR would replace the input d/000.KVR\n"},
      {"a sheet over its pack", {"sheet", "p.kvr", "-o", "p.kvr", "-f"},
       "kvr: p.kvr: the output p.kvr would replace the input p.kvr\n"},
      {"a PNG file encoded over itself", {"encode", "a.png", "-o", "a.png", "-f"},
       "kvr: a.png: the output a.png would replace the input a.png\n"},
      {"a picture named .png converted beside itself", {"convert", "x.png", "-f"},
       "kvr: x.png: the output x.png would replace the input x.png\n"},
      {"a pack over one of its pictures", {"pack", "k.kvr", "x.png", "-o", "k.kvr", "-f"},
       "kvr: k.kvr: the output k.kvr would replace the input k.kvr\n"},
      {"an input by another name", {"encode", "./a.png", "-o", "a.png", "-f"},
       "kvr: ./a.png: the output a.png would replace the input ./a.png\n"},
      {"a hard link to an input", {"convert", "k.kvr", "-o", "linked", "-f"},
       "kvr: k.kvr: the output linked/k.png would replace the input k.kvr\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string folder = kvr_test::TestFolder();
    std::filesystem::create_directories(folder + "/d");
    std::filesystem::create_directories(folder + "/linked");
    kvr_test::WriteIn(folder, "d/000.KVR", PackOf(1));
    kvr_test::WriteIn(folder, "p.kvr", PackOf(5));
    kvr_test::WriteIn(folder, "a.png", GreyPng(90));
    // A KVR picture in spite of its name, so that convert accepts it and arrives at its own path
    // as the output.
    kvr_test::WriteIn(folder, "x.png", MakeImage(Variant::ShortDC, 3, 2, 7));
    kvr_test::WriteIn(folder, "k.kvr", MakeImage(Variant::ShortPP, 3, 2, 8));
    // One file under two names: the paths linked/k.png and k.kvr have nothing in common, so
    // comparing paths would not find the clash. link needs k.kvr to be there already, hence its
    // place after the writes.
    ASSERT_EQ(link((folder + "/k.kvr").c_str(), (folder + "/linked/k.png").c_str()), 0);
    // Taken once all inputs and the link are in place, so that anything the run adds, changes or
    // removes among the files shows up.
    const std::map<std::string, Bytes> before = Contents(folder);

    const kvr_test::Run run = RunKvr(c.args, folder);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(Contents(folder), before) << "every input as it was, nothing written";
  }
}

// Puts an old file with a known mode where the output will go, runs the command with -f, then
// checks that the mode stayed and the bytes did not. Five commands with three modes each make 15
// runs in one folder.
TEST(Outputs, ForceKeepsThePermissionsOfWhatItReplaces) {
  const std::string folder = kvr_test::TestFolder();
  kvr_test::WriteIn(folder, "p.kvr", PackOf(1));
  kvr_test::WriteIn(folder, "a.png", GreyPng(60));
  kvr_test::WriteIn(folder, "a.kvr", MakeImage(Variant::ShortDC, 3, 3, 2));
  const struct {
    std::vector<std::string> args;
    std::string replaced;
  } cases[] = {
      {{"convert", "a.kvr", "-o", "png", "-f"}, "png/a.png"},
      {{"extract", "p.kvr", "-o", "entries", "-f"}, "entries/001.KVR"},
      {{"sheet", "p.kvr", "-o", "sheet.png", "-f"}, "sheet.png"},
      {{"encode", "a.png", "-o", "encoded.kvr", "-f"}, "encoded.kvr"},
      {{"pack", "a.kvr", "a.kvr", "-o", "packed.kvr", "-f"}, "packed.kvr"},
  };
  for (const auto& c : cases) {
    // No single fixed mode can satisfy all three. 0644, which new files commonly get under a umask
    // of 022, is not among them, so a file created afresh with that mode fails.
    for (mode_t mode : {0600, 0640, 0755}) {
      const std::string path = folder + "/" + c.replaced;
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      fixtures::WriteFileBytes(path, Bytes{'o', 'l', 'd'});
      // Set explicitly, because the mode of a file being created passes through the umask, and
      // because from the second round on the file still has the mode of the round before.
      ASSERT_EQ(chmod(path.c_str(), mode), 0);
      const kvr_test::Run run = RunKvr(c.args, folder);
      ASSERT_EQ(run.exitCode, 0) << run.err;
      struct stat info;
      ASSERT_EQ(stat(path.c_str(), &info), 0);
      // The mask drops the file type from st_mode but keeps the setuid, setgid and sticky bits, so
      // one of those appearing would fail the test too.
      EXPECT_EQ(info.st_mode & 07777, mode) << c.replaced << ": have " << std::oct << (info.st_mode & 07777)
                                            << ", want " << mode;
      // A run that wrote nothing would keep the mode as well; this rules it out.
      EXPECT_NE(fixtures::ReadFileBytes(path), (Bytes{'o', 'l', 'd'})) << c.replaced << " replaced";
    }
  }
}

// A temporary file named after the whole output would not fit here: a leading dot and ".kvr-"
// alone turn 255 bytes into 261. The runs succeed only if every name they use on the way stays
// within the folder's limit.
TEST(Outputs, AnOutputMayHaveTheLongestNameAFolderTakes) {
  const std::string folder = kvr_test::TestFolder();
  const std::string stem(251, 'n');  // 255 bytes with ".png" or ".kvr"
  kvr_test::WriteIn(folder, stem + ".png", GreyPng(10));
  // The second input needs a folder of its own: next to the first it would be the file that encode
  // is to write, and its PNG output would be the input of encode.
  std::filesystem::create_directories(folder + "/png");
  kvr_test::WriteIn(folder, "png/" + stem + ".kvr", MakeImage(Variant::ShortPP, 3, 3, 1));
  const struct {
    std::vector<std::string> args;
    std::string written;
  } cases[] = {
      {{"encode", stem + ".png"}, stem + ".kvr"},
      {{"convert", "png/" + stem + ".kvr"}, "png/" + stem + ".png"},
  };
  for (const auto& c : cases) {
    const kvr_test::Run run = RunKvr(c.args, folder);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fixtures::FileExists(folder + "/" + c.written)) << c.args[0];
  }
  // Looks below `folder` too, so it covers both runs, the one that writes into png included.
  EXPECT_EQ(kvr_test::TemporaryFilesIn(folder), std::vector<std::string>{});
}

}  // namespace
