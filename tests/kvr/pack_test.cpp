// kvr pack: what the archive plug-in lists of a written pack (kvr list) and hands over of each
// entry (kvr extract) is exactly the inputs, in order, byte for byte, whatever their lengths and
// however small the last; and a pack with any bad input is never written.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "kvr_fixtures.h"
#include "kvr_tool.h"
#include "png_fixture.h"

using fixtures::Bytes;
using fixtures::MakeImage;
using fixtures::Variant;
using kvr_test::RunKvr;
using nlohmann::json;

namespace {

// An RGB PNG of `width` x `height` of colours drawn from `seed`.
Bytes ColourPng(uint32_t width, uint32_t height, uint32_t seed) {
  png_fixture::PngPicture picture;
  picture.width = width;
  picture.height = height;
  picture.colourType = PNG_COLOR_TYPE_RGB;
  // The product wraps in 32 bits, and since the multiplier is odd, different seeds give different
  // starting states. The added 1 keeps seed 0 from starting at 0.
  fixtures::Random random{seed * 2654435761u + 1};
  // Three samples a pixel, red, green and blue, as the colour type set above needs. The size_t in
  // the middle makes the whole product 64-bit on a 64-bit build.
  for (size_t k = 0; k < 3 * size_t{width} * height; ++k) picture.samples.push_back(random.Next() % 256);
  return png_fixture::WritePng(picture);
}

// An input of a case: a KVR picture taken as it is, or a PNG file encoded on the way.
struct Input {
  // The input file as it is written to disk. For a PNG these are not the bytes the pack is
  // expected to hold.
  Bytes bytes;
  // Chooses both the file's extension and where the expected entry comes from: the input itself,
  // or a run of kvr encode.
  bool png = false;
};

Input Kvr(const Bytes& bytes) { return Input{bytes, false}; }
Input Png(const Bytes& bytes) { return Input{bytes, true}; }

// The order of `inputs` is the order on the command line, and so the order expected of the
// entries.
struct Case {
  const char* name;
  std::vector<Input> inputs;
};

// The pictures are chosen by their length in bytes, since that is what could mislead a reader
// looking for where one entry ends and the next begins. Most cases differ in what comes last and
// how small it is.
std::vector<Case> Cases() {
  // The lengths follow from the pixel counts. A ShortDC picture takes 6 bytes and 2 a pixel, so 5
  // x 1 makes 16. A Shortpp one takes 38 and half the pixel count rounded down, so 3 x 3 makes 38
  // + 4 = 42. A ShortPP one takes 518 and 1 a pixel, so 16 x 16 makes 774.
  const Input dc1x1 = Kvr(MakeImage(Variant::ShortDC, 1, 1, 1));    // 8 bytes
  const Input dc5x1 = Kvr(MakeImage(Variant::ShortDC, 5, 1, 2));    // 16
  const Input dc3x2 = Kvr(MakeImage(Variant::ShortDC, 3, 2, 3));    // 18
  const Input dc4x3 = Kvr(MakeImage(Variant::ShortDC, 4, 3, 4));    // 30
  const Input dc13x1 = Kvr(MakeImage(Variant::ShortDC, 13, 1, 5));  // 32
  const Input pp3x1 = Kvr(MakeImage(Variant::Shortpp, 3, 1, 6));    // 39
  const Input pp3x3 = Kvr(MakeImage(Variant::Shortpp, 3, 3, 7));    // 42
  const Input PP1x1 = Kvr(MakeImage(Variant::ShortPP, 1, 1, 8));    // 519
  const Input PP16 = Kvr(MakeImage(Variant::ShortPP, 16, 16, 9));   // 774
  const Input long8 = Kvr(MakeImage(Variant::Long8, 3, 3, 10));     // 537
  const Input long4 = Kvr(MakeImage(Variant::Long4, 2, 1, 11));     // 49
  const Input dc = Kvr(MakeImage(Variant::ShortDC, 7, 5, 12));      // 76
  // The variants and lengths noted for the PNG inputs are not asserted. The test takes whatever
  // kvr encode writes as the expected entry.
  const Input png2x2 = Png(ColourPng(2, 2, 1));                     // DC of 4 pixels: 14 bytes
  const Input png1x1 = Png(ColourPng(1, 1, 2));                     // pp of 1 pixel: 38 bytes
  const Input png9x7 = Png(ColourPng(9, 7, 3));                     // PP of 63 colours
  const Input big = Kvr(MakeImage(Variant::Shortpp, 101, 76, 13));  // 3876: beyond a viewer's head
  return {
      {"two 8-byte pictures", {dc1x1, dc1x1}},
      {"three 8-byte pictures", {dc1x1, dc1x1, dc1x1}},
      {"a picture beyond a viewer's head, then a tiny one", {big, dc1x1}},
      {"a picture beyond a viewer's head, then a 42-byte one", {big, pp3x3}},
      {"a 16-byte picture last", {PP16, dc5x1}},
      {"an 18-byte picture last", {pp3x1, dc3x2}},
      {"a 30-byte picture last", {long8, dc4x3}},
      {"a 32-byte picture last", {pp3x3, dc13x1}},
      {"odd lengths off the 4-byte grid", {pp3x1, PP1x1, long4, pp3x3, dc, dc1x1}},
      {"every variant", {PP16, dc, pp3x3, long8, long4}},
      {"PNG files encoded on the way, a 14-byte one last", {png9x7, dc5x1, png1x1, dc1x1, png2x2}},
  };
}

// Each case is checked three ways against the same `want`: the raw bytes of the pack, the
// positions and lengths kvr list reports, and the files kvr extract writes. The raw check comes
// first, so a failure there points at packing rather than at reading back.
TEST(Pack, TheListingAndTheEntriesAreExactlyTheInputs) {
  // Counts on across inputs and cases, so a picture given twice in one case still gets two file
  // names, such as in0.kvr and in1.kvr.
  int counter = 0;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::string folder = kvr_test::TestFolder();
    // The output option comes before the inputs here, while the other tests put it after them, so
    // both orders are covered.
    std::vector<std::string> args = {"pack", "-o", "p.kvr"};
    std::vector<Bytes> want;  // each entry's bytes
    for (const Input& input : c.inputs) {
      const std::string name = "in" + std::to_string(counter++) + (input.png ? ".png" : ".kvr");
      kvr_test::WriteIn(folder, name, input.bytes);
      args.push_back(name);
      // A KVR input must come out unchanged, so its own bytes are the expectation.
      if (!input.png) {
        want.push_back(input.bytes);
        continue;
      }
      // A PNG input's entry is what kvr encode makes of it.
      const kvr_test::Run encoded = RunKvr({"encode", "--quiet", name, "-o", "encoded.kvr", "--force"}, folder);
      ASSERT_EQ(encoded.exitCode, 0) << encoded.err;
      // Read at once, because the next PNG input of the case overwrites encoded.kvr. That is also
      // why the encode run needs --force: the last case has three PNG inputs.
      want.push_back(fixtures::ReadFileBytes(folder + "/encoded.kvr"));
    }
    kvr_test::Run run = RunKvr(args, folder);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Every case has at least two inputs, so the note about a pack of one picture must not appear
    // either.
    EXPECT_EQ(run.err, "");
    const Bytes pack = fixtures::ReadFileBytes(folder + "/p.kvr");
    // The size reported is that of the file on disk, any zeros after the last picture included.
    EXPECT_EQ(run.out, "p.kvr: " + std::to_string(want.size()) + (want.size() == 1 ? " picture, " : " pictures, ") +
                           std::to_string(pack.size()) + " bytes\n");

    // Back to back from the first byte; after them, zeros only.
    Bytes joined;
    for (const Bytes& picture : want) joined.insert(joined.end(), picture.begin(), picture.end());
    // This must stop the case on failure: the comparison below reads joined.size() bytes from the
    // pack, and would run past the end of a shorter one.
    ASSERT_GE(pack.size(), joined.size());
    EXPECT_TRUE(std::equal(joined.begin(), joined.end(), pack.begin()));
    // How many zeros follow is left open. With none the range is empty and the check holds.
    EXPECT_TRUE(std::all_of(pack.begin() + static_cast<long>(joined.size()), pack.end(), [](uint8_t b) { return b == 0; }));

    run = RunKvr({"list", "--json", "p.kvr"}, folder);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json entries = json::parse(run.out)["entries"];
    // Has to be an ASSERT, since indexing a const json array past its end is undefined.
    ASSERT_EQ(entries.size(), want.size());
    // The running sum of the lengths before entry k, as pictures follow one another with no
    // padding. In the case of odd lengths the positions are 0, 39, 558, 607, 649 and 725.
    uint64_t position = 0;
    for (size_t k = 0; k < want.size(); ++k) {
      EXPECT_EQ(entries[k]["name"], kvr_test::EntryName(k)) << k;
      EXPECT_EQ(entries[k]["position"], position) << k;
      EXPECT_EQ(entries[k]["length"], want[k].size()) << k;
      position += want[k].size();
    }

    run = RunKvr({"extract", "--quiet", "p.kvr", "-o", "entries"}, folder);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The loop below opens only the names it expects, so this count is what catches an extra file.
    ASSERT_EQ(kvr_test::Names(folder + "/entries").size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
      // Compared inside EXPECT_TRUE so that a mismatch prints the entry's number and not two whole
      // byte vectors.
      EXPECT_TRUE(fixtures::ReadFileBytes(folder + "/entries/" + kvr_test::EntryName(k)) == want[k]) << k;
    }
  }
}

// With a single input nothing may be added after the picture, not even zeros: the result has to
// equal the input in full, and kvr info then describes it as a plain picture.
TEST(Pack, APackOfOnePictureIsThatPictureAndSaysSo) {
  const std::string folder = kvr_test::TestFolder();
  // 6 + 512 + 256 = 774 bytes, the figure in both messages below.
  const Bytes picture = MakeImage(Variant::ShortPP, 16, 16, 1);
  kvr_test::WriteIn(folder, "one.kvr", picture);
  kvr_test::Run run = RunKvr({"pack", "one.kvr", "-o", "p.kvr"}, folder);
  EXPECT_EQ(run.exitCode, 0) << "a note, not a failure";
  EXPECT_EQ(run.out, "p.kvr: 1 picture, 774 bytes\n");
  EXPECT_EQ(run.err, "kvr: p.kvr: a pack of one picture is that picture's bytes: viewers, and kvr list, take it for a "
                     "picture\n");
  EXPECT_TRUE(fixtures::ReadFileBytes(folder + "/p.kvr") == picture);
  run = RunKvr({"info", "p.kvr"}, folder);
  EXPECT_EQ(run.out, "p.kvr: KVR picture, PP, 16 x 16, 8-bit, 774 bytes\n");
}

TEST(Pack, AnyBadInputAndNoPackIsWritten) {
  const Bytes good = MakeImage(Variant::ShortPP, 4, 4, 1);
  const Bytes pp = MakeImage(Variant::Shortpp, 3, 3, 2);
  // 534 bytes of `good` followed by 42 of `pp`, which gives the 534 of 576 in the last case's
  // message.
  Bytes pack = good;
  pack.insert(pack.end(), pp.begin(), pp.end());
  // Serves twice: whole, as the good input after the bad one, and without its last 20 bytes as the
  // truncated PNG. That cut takes more than the closing IEND chunk, which is 12 bytes long.
  const Bytes png = ColourPng(5, 5, 1);
  const struct {
    const char* why;
    Bytes bad;
    std::string err;  // after "kvr: bad: "
  } cases[] = {
      {"a text file", Bytes(100, 'a'), "neither a PNG file nor a KVR picture"},
      {"a truncated PNG", Bytes(png.begin(), png.begin() + static_cast<long>(png.size()) - 20),
       "truncated PNG: the file ends inside the picture"},
      {"a PNG of 2049 pixels", ColourPng(2049, 1, 2), "2049 × 1 pixels: a KVR picture is 1 to 2048 pixels each way"},
      {"a KVR picture cut short", Bytes(pp.begin(), pp.end() - 1), "truncated KVR picture: 41 bytes of 42"},
      {"a KVR pack", pack, "not a single KVR picture: the picture ends at byte 534 of 576"},
  };
  // Each case gets its own folder, because the listing at its end must show the three inputs and
  // nothing else.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string folder = kvr_test::TestFolder();
    kvr_test::WriteIn(folder, "good.kvr", good);
    kvr_test::WriteIn(folder, "good.png", png);
    kvr_test::WriteIn(folder, "bad", c.bad);
    // The bad input stands between two good ones, one of them a PNG to be encoded, so the failure
    // comes after work has begun and with work still to do.
    const kvr_test::Run run = RunKvr({"pack", "good.kvr", "bad", "good.png", "-o", "p.kvr"}, folder);
    EXPECT_EQ(run.exitCode, 1);
    // The whole of the error output is compared: one line for the bad input, then the summary, and
    // no complaint about the good ones.
    EXPECT_EQ(run.err, "kvr: bad: " + c.err + "\nkvr: p.kvr: not written: 1 of 3 inputs failed\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(kvr_test::Names(folder), (std::vector<std::string>{"bad", "good.kvr", "good.png"}))
        << "no pack, temporary or not";
  }

  // Every failed input is named, in order, whether or not one failed before it.
  const std::string folder = kvr_test::TestFolder();
  // The same good file is given twice below. It counts as two inputs, hence 2 of 4 in the summary.
  kvr_test::WriteIn(folder, "good.kvr", good);
  std::filesystem::create_directories(folder + "/sub");
  const kvr_test::Run run = RunKvr({"pack", "missing.png", "good.kvr", "sub", "good.kvr", "-o", "p.kvr"}, folder);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "kvr: missing.png: cannot open: No such file or directory\n"
            "kvr: sub: is a folder\n"
            "kvr: p.kvr: not written: 2 of 4 inputs failed\n");
  EXPECT_EQ(kvr_test::Names(folder), (std::vector<std::string>{"good.kvr", "sub"}));
}

// Three ways the output can be refused while the input is good: a file already there, a folder of
// that name, and a file where a parent folder is needed. All cases share one folder, so whatever
// one leaves behind shows in the listing after the loop.
TEST(Pack, APackThatCannotBeWrittenIsAClearFailureAndLeavesNothingBehind) {
  const std::string folder = kvr_test::TestFolder();
  const Bytes good = MakeImage(Variant::ShortPP, 4, 4, 1);
  kvr_test::WriteIn(folder, "good.kvr", good);
  kvr_test::WriteIn(folder, "blocker", Bytes{'x'});
  kvr_test::WriteIn(folder, "old.kvr", Bytes{'o', 'l', 'd'});
  std::filesystem::create_directories(folder + "/a-folder");
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"pack", "good.kvr", "-o", "old.kvr"}, "kvr: old.kvr: exists; add --force to replace it\n"},
      {{"pack", "good.kvr", "-o", "a-folder", "--force"}, "kvr: a-folder: cannot write: Is a directory\n"},
      {{"pack", "good.kvr", "-o", "blocker/p.kvr"}, "kvr: blocker: cannot create folder: a file of that name is in the way\n"},
  };
  for (const auto& c : cases) {
    const kvr_test::Run run = RunKvr(c.args, folder);
    EXPECT_EQ(run.exitCode, 1) << c.err;
    // An exact match, so the note about a pack of one picture must not appear when nothing was
    // written.
    EXPECT_EQ(run.err, c.err);
  }
  // The refused file must keep its old content, which the listing of names below could not show.
  EXPECT_TRUE(fixtures::ReadFileBytes(folder + "/old.kvr") == (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(kvr_test::Names(folder), (std::vector<std::string>{"a-folder", "blocker", "good.kvr", "old.kvr"}))
      << "no temporary file left";
  // Looks inside the folder as well, since a temporary file could have been made there.
  EXPECT_EQ(kvr_test::Names(folder + "/a-folder"), std::vector<std::string>{});

  // Runs last because it changes old.kvr. Its error output is not compared, as a pack of one
  // picture brings a note there.
  const kvr_test::Run run = RunKvr({"pack", "good.kvr", "-o", "old.kvr", "--force"}, folder);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(fixtures::ReadFileBytes(folder + "/old.kvr") == good) << "replaced with --force";
}

}  // namespace
