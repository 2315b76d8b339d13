// kvr encode: the way back. A picture converted to PNG and encoded with its own variant converts
// to exactly the same pixels, for every variant and shape; auto takes the smallest variant that
// loses nothing; outputs are named as the help says and never overwritten without --force; and
// every bad input is a clear message, exit 1, and no file left behind.
#include <unistd.h>

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "kvr_fixtures.h"
#include "kvr_tool.h"
#include "png_fixture.h"
#include "png_read.h"

using fixtures::Bytes;
using fixtures::MakeImage;
using fixtures::Variant;
using kvr_test::Lines;
using kvr_test::RunKvr;
using nlohmann::json;

namespace {

// Every pixel's colour of the PNG at `path`, top row first; empty (and a failure) when libpng
// cannot read it.
std::vector<kvr_test::Rgb> PngColours(const std::string& path) {
  // ASSERT macros need a void function, so a picture that cannot be read is recorded as a failure
  // and an empty list goes back; the caller's size check then stops a comparison with a good
  // picture.
  kvr_test::DecodedPng png;
  std::string error;
  if (!kvr_test::ReadPng(path, &png, &error)) {
    ADD_FAILURE() << error;
    return {};
  }
  std::vector<kvr_test::Rgb> colours;
  for (uint32_t y = 0; y < png.height; ++y) {
    // Row by row, so pixel k is at row k / width and column k % width: in a picture 7 wide, pixel
    // 17 is row 2, column 3.
    for (uint32_t x = 0; x < png.width; ++x) colours.push_back(png.Colour(x, y));
  }
  return colours;
}

// The variant `kvr info --json` gives each of `files`, by file name.
std::map<std::string, std::string> VariantsOf(const std::vector<std::string>& files, const std::string& folder) {
  // One run answers for all the files, as one JSON object a line. The keys are the names as they
  // were passed, folder included, so callers look up "kvr/x.kvr" and not "x.kvr".
  std::vector<std::string> args = {"info", "--json"};
  args.insert(args.end(), files.begin(), files.end());
  const kvr_test::Run run = RunKvr(args, folder);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::map<std::string, std::string> variants;
  for (const std::string& line : Lines(run.out)) {
    const json object = json::parse(line);
    // A line without a variant gets a text that equals no variant's name, so the caller's
    // comparison fails with something readable.
    variants[object["file"]] = object.value("variant", "not a picture");
  }
  return variants;
}

// An RGB PNG of `width` x `height`, every pixel grey `level`.
Bytes GreyPng(uint32_t width, uint32_t height, uint32_t level = 128) {
  png_fixture::PngPicture picture;
  picture.width = width;
  picture.height = height;
  picture.colourType = PNG_COLOR_TYPE_RGB;
  // Three equal samples make a grey pixel, and the picture has a single colour, so it fits the
  // smallest palette. The size_t keeps the product from wrapping in 32 bits.
  picture.samples.assign(3 * size_t{width} * height, level);
  return png_fixture::WritePng(picture);
}

struct Shape {
  uint32_t width;
  uint32_t height;
};

// Both ends of the allowed range, 1 and 2048, are here in each direction, along with odd pixel
// counts, which matter where two pixels share a byte.
const Shape kShapes[] = {{1, 1}, {2, 2}, {3, 1}, {5, 3}, {7, 5}, {2048, 1}, {1, 2048}, {640, 480}};

TEST(Encode, ConvertEncodeConvertGivesBackEveryPixelForEveryVariantAndShape) {
  // The work is shared: one convert of every fixture, one encode of each variant's PNGs, one
  // convert of every encoded picture.
  const std::string folder = kvr_test::TestFolder();
  // Grouped by variant, because --variant holds for a whole run of encode: each group becomes one
  // run.
  std::map<Variant, std::vector<std::string>> stems;
  std::vector<std::string> convert = {"convert", "--quiet", "-o", "png"};
  uint32_t seed = 1;
  for (Variant variant : fixtures::kAllVariants) {
    for (const Shape& shape : kShapes) {
      // Skips 1 x 1, 3 x 1, 5 x 3 and 7 x 5 for this variant, which leaves it four shapes.
      if (variant == Variant::Long4 && shape.width * shape.height % 2 == 1) continue;  // it holds none
      // The variant is part of the name because the pictures of all variants share the folders
      // png, kvr and back; without it 2 x 2 of one would clash with 2 x 2 of another.
      const std::string stem = std::string(fixtures::VariantName(variant)) + "_" + std::to_string(shape.width) + "x" +
                               std::to_string(shape.height);
      kvr_test::WriteIn(folder, stem + ".kvr", MakeImage(variant, shape.width, shape.height, seed++));
      stems[variant].push_back(stem);
      convert.push_back(stem + ".kvr");
    }
  }
  kvr_test::Run run = RunKvr(convert, folder);
  ASSERT_EQ(run.exitCode, 0) << run.err;

  std::vector<std::string> encoded;
  for (const auto& [variant, names] : stems) {
    // The fixture's variant name is passed as the option's value and is compared with what info
    // prints further down, so the three spellings must agree.
    std::vector<std::string> encode = {"encode", "--quiet", "--variant", fixtures::VariantName(variant), "-o", "kvr"};
    for (const std::string& stem : names) encode.push_back("png/" + stem + ".png");
    run = RunKvr(encode, folder);
    ASSERT_EQ(run.exitCode, 0) << fixtures::VariantName(variant) << ": " << run.err;
    EXPECT_EQ(run.err, "");
    for (const std::string& stem : names) encoded.push_back("kvr/" + stem + ".kvr");
  }
  std::vector<std::string> back = {"convert", "--quiet", "-o", "back"};
  back.insert(back.end(), encoded.begin(), encoded.end());
  run = RunKvr(back, folder);
  ASSERT_EQ(run.exitCode, 0) << run.err;

  const std::map<std::string, std::string> variants = VariantsOf(encoded, folder);
  for (const auto& [variant, names] : stems) {
    for (const std::string& stem : names) {
      SCOPED_TRACE(stem);
      // Equal pixels alone would not show that the option was obeyed, since another variant may
      // hold the same picture.
      EXPECT_EQ(variants.at("kvr/" + stem + ".kvr"), fixtures::VariantName(variant));
      // The PNG from the first convert is the reference, so this checks encode against convert.
      // That convert itself is right is for its own tests to show.
      const std::vector<kvr_test::Rgb> want = PngColours(folder + "/png/" + stem + ".png");
      const std::vector<kvr_test::Rgb> have = PngColours(folder + "/back/" + stem + ".png");
      // Stops before the loop, which indexes both lists by the length of one.
      ASSERT_EQ(have.size(), want.size());
      size_t wrong = 0;
      for (size_t k = 0; k < want.size(); ++k) {
        if (!(have[k] == want[k]) && ++wrong <= 3) ADD_FAILURE() << "pixel " << k << " differs";
      }
    }
  }
}

// Fixtures of all five variants are converted to PNG, which keeps nothing of the variant they came
// from, and encoded without --variant, so the choice rests on the pixels alone.
TEST(Encode, AutoTakesTheSmallestVariantThatLosesNothing) {
  const std::string folder = kvr_test::TestFolder();
  // A long fixture comes back as the short variant of the same depth, which has the smaller
  // header. For 20 x 10 at 4 bits that is 6 + 32 + 100 = 138 bytes against 48 + 100 = 148.
  const struct {
    const char* name;
    Bytes fixture;
    const char* want;
  } cases[] = {
      {"pp", MakeImage(Variant::Shortpp, 33, 7, 1), "pp"},
      {"long4", MakeImage(Variant::Long4, 20, 10, 2), "pp"},
      {"PP", MakeImage(Variant::ShortPP, 64, 48, 3), "PP"},
      {"long8", MakeImage(Variant::Long8, 64, 48, 4), "PP"},
      {"DC", MakeImage(Variant::ShortDC, 64, 48, 5), "DC"},
  };
  std::vector<std::string> convert = {"convert", "--quiet", "-o", "png"};
  std::vector<std::string> encode = {"encode", "--quiet", "-o", "kvr"};
  std::vector<std::string> encoded;
  // The three lists grow together, so encoded[i] belongs to cases[i] in the check below.
  for (const auto& c : cases) {
    kvr_test::WriteIn(folder, std::string(c.name) + ".kvr", c.fixture);
    convert.push_back(std::string(c.name) + ".kvr");
    encode.push_back("png/" + std::string(c.name) + ".png");
    encoded.push_back("kvr/" + std::string(c.name) + ".kvr");
  }
  ASSERT_EQ(RunKvr(convert, folder).exitCode, 0);
  const kvr_test::Run run = RunKvr(encode, folder);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::map<std::string, std::string> variants = VariantsOf(encoded, folder);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(variants.at(encoded[i]), cases[i].want) << "a decoded " << cases[i].name << " fixture";
  }
}

TEST(Encode, NamesItsOutputsAsTheHelpSays) {
  const std::string folder = kvr_test::TestFolder();
  std::filesystem::create_directories(folder + "/sub");
  std::filesystem::create_directories(folder + "/other");
  std::filesystem::create_directories(folder + "/there");
  // The greys differ, so a file's bytes tell which input it came from; the clash at the end of the
  // test depends on that.
  kvr_test::WriteIn(folder, "sub/a.png", GreyPng(3, 2, 8));
  kvr_test::WriteIn(folder, "other/a.png", GreyPng(3, 2, 16));
  kvr_test::WriteIn(folder, "b.png", GreyPng(5, 5, 24));

  // Beside each input.
  kvr_test::Run run = RunKvr({"encode", "sub/a.png", "b.png"}, folder);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The sizes are 6 bytes of header, 32 of palette and half a byte a pixel, rounded down: 38 + 3 =
  // 41 for 6 pixels, and 38 + 12 = 50 for 25.
  EXPECT_EQ(run.out,
            "sub/a.png: encoded into sub/a.kvr: pp, 3 x 2, 1 colour, 41 bytes\n"
            "b.png: encoded into b.kvr: pp, 5 x 5, 1 colour, 50 bytes\n");
  EXPECT_EQ(kvr_test::Names(folder + "/sub"), (std::vector<std::string>{"a.kvr", "a.png"}));

  // What -o means depends on its form: a name ending in .kvr is the file, with its folders made as
  // needed, while an existing folder, a name ending in a slash, or a plain name given with several
  // inputs is a folder. No two cases write the same file, so none needs --force.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> want;  // the files written, from the test's folder
  } cases[] = {
      {{"encode", "b.png", "-o", "named.kvr"}, {"named.kvr"}},
      {{"encode", "b.png", "-o", "there"}, {"there/b.kvr"}},
      {{"encode", "b.png", "-o", "made/"}, {"made/b.kvr"}},
      {{"encode", "b.png", "-o", "deep/er/named.kvr"}, {"deep/er/named.kvr"}},
      {{"encode", "b.png", "sub/a.png", "-o", "many"}, {"many/b.kvr", "many/a.kvr"}},
  };
  for (const auto& c : cases) {
    run = RunKvr(c.args, folder);
    EXPECT_EQ(run.exitCode, 0) << c.want[0] << ": " << run.err;
    for (const std::string& file : c.want) EXPECT_TRUE(fixtures::FileExists(folder + "/" + file)) << file;
  }
  // Where the output goes must not change what is in it.
  EXPECT_TRUE(fixtures::ReadFileBytes(folder + "/there/b.kvr") == fixtures::ReadFileBytes(folder + "/b.kvr"));

  // Two inputs that would share an output: the first is written, the second refused.
  run = RunKvr({"encode", "sub/a.png", "other/a.png", "-o", "clash"}, folder);
  EXPECT_EQ(run.exitCode, 1);
  // The clash is found among the run's own inputs and names the earlier one, unlike the message
  // for a file that was there before the run. It counts as a failure although the first output is
  // written.
  EXPECT_EQ(run.err, "kvr: other/a.png: clash/a.kvr is the output of sub/a.png already\n");
  // The second input has another grey, so equal bytes prove that it did not replace the first
  // one's output.
  EXPECT_TRUE(fixtures::ReadFileBytes(folder + "/clash/a.kvr") == fixtures::ReadFileBytes(folder + "/sub/a.kvr"));
  EXPECT_EQ(kvr_test::Names(folder + "/clash"), std::vector<std::string>{"a.kvr"});
}

TEST(Encode, AnExistingPictureIsReplacedOnlyWithForce) {
  const std::string folder = kvr_test::TestFolder();
  kvr_test::WriteIn(folder, "a.png", GreyPng(4, 4));
  kvr_test::WriteIn(folder, "a.kvr", Bytes{'o', 'l', 'd'});
  // A refused input prints no line on standard output, so a reader of that stream sees only
  // pictures that were written.
  kvr_test::Run run = RunKvr({"encode", "a.png"}, folder);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "kvr: a.kvr: exists; add --force to replace it\n");
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(fixtures::ReadFileBytes(folder + "/a.kvr") == (Bytes{'o', 'l', 'd'}));

  run = RunKvr({"encode", "a.png", "--force", "--quiet"}, folder);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "") << "--quiet";
  // Header, palette and 16 pixels at two a byte: 46 bytes, so the three old ones are gone.
  EXPECT_EQ(fixtures::ReadFileBytes(folder + "/a.kvr").size(), 6u + 32 + 8);
  EXPECT_EQ(kvr_test::Names(folder), (std::vector<std::string>{"a.kvr", "a.png"})) << "no temporary file left";
}

TEST(Encode, SaysOnceThatAPictureIsNotFullyOpaque) {
  const std::string folder = kvr_test::TestFolder();
  png_fixture::PngPicture picture;
  picture.width = 4;
  picture.height = 3;
  picture.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  // Alpha goes 128, 255, 128 and so on, so six of the twelve pixels are not opaque, yet one note
  // is expected for the whole picture.
  for (uint32_t k = 0; k < 12; ++k) picture.samples.insert(picture.samples.end(), {200, 100, 40, k % 2 ? 255u : 128u});
  kvr_test::WriteIn(folder, "half.png", png_fixture::WritePng(picture));
  kvr_test::WriteIn(folder, "opaque.png", GreyPng(4, 3));
  // --quiet silences the lines about success but not this note, which goes to the error stream.
  // The opaque picture beside it must add nothing there.
  const kvr_test::Run run = RunKvr({"encode", "half.png", "opaque.png", "--quiet"}, folder);
  EXPECT_EQ(run.exitCode, 0) << "a note, not a failure";
  EXPECT_EQ(run.err, "kvr: half.png: has pixels that are not fully opaque: they are flattened onto black\n");
  EXPECT_TRUE(fixtures::FileExists(folder + "/half.kvr"));
}

TEST(Encode, ABadInputIsAClearFailureAndLeavesNothingBehind) {
  const Bytes whole = png_fixture::WritePng([] {
    png_fixture::PngPicture p;
    p.width = 40;
    p.height = 30;
    p.colourType = PNG_COLOR_TYPE_RGB;
    // Noise hardly compresses, so the pixels take up nearly the whole file and a cut at half its
    // length falls inside them.
    fixtures::Random random{7};
    for (size_t k = 0; k < 3 * 40 * 30; ++k) p.samples.push_back(random.Next() % 256);
    return p;
  }());
  const std::string pixelRule = " pixels: a KVR picture is 1 to 2048 pixels each way";
  // The cut at 33 bytes keeps the 8-byte signature and the whole IHDR chunk, 4 + 4 + 13 + 4 = 25
  // bytes, and nothing more: the size is known but no pixel is there. The sizes of 2049 are one
  // past the limit, once in each direction.
  const struct {
    const char* why;
    Bytes input;
    std::vector<std::string> options;
    std::string err;  // after "kvr: in.png: "
  } cases[] = {
      {"a text file", Bytes(300, 'a'), {}, "not a PNG file"},
      {"an empty file", {}, {}, "not a PNG file"},
      {"a PNG cut inside its pixels", Bytes(whole.begin(), whole.begin() + whole.size() / 2), {},
       "truncated PNG: the file ends inside the picture"},
      {"a PNG cut after its header", Bytes(whole.begin(), whole.begin() + 33), {},
       "truncated PNG: the file ends inside the picture"},
      {"2049 pixels wide", GreyPng(2049, 1), {}, "2049 × 1" + pixelRule},
      {"2049 pixels high", GreyPng(3, 2049), {}, "3 × 2049" + pixelRule},
      {"long4 of an odd pixel count", GreyPng(3, 3), {"--variant", "long4"},
       "3 × 3 pixels: the long 4-bit variant cannot hold an odd number of pixels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // The folder must be empty for each case, as the check at the end allows in.png and nothing
    // else.
    const std::string folder = kvr_test::TestFolder();
    kvr_test::WriteIn(folder, "in.png", c.input);
    std::vector<std::string> args = {"encode", "in.png"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const kvr_test::Run run = RunKvr(args, folder);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "kvr: in.png: " + c.err + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(kvr_test::Names(folder), std::vector<std::string>{"in.png"}) << "no file, temporary or not, is left";
  }
}

// Here the input is good and the place for the output is not: a file where a folder should be, a
// file further up the path, or a folder without write permission.
TEST(Encode, AnOutputThatCannotBeWrittenIsAClearFailureAndLeavesNothingBehind) {
  const std::string folder = kvr_test::TestFolder();
  kvr_test::WriteIn(folder, "a.png", GreyPng(4, 4));
  kvr_test::WriteIn(folder, "blocker", Bytes{'x'});
  std::filesystem::create_directories(folder + "/locked");
  struct Case {
    std::vector<std::string> args;
    std::string err;
    std::string checked;  // a folder that must be left as it was: empty
  };
  // In the first case blocker is itself the folder needed, in the second it is the parent of that
  // folder, and the messages tell the two apart.
  std::vector<Case> cases = {
      {{"encode", "a.png", "-o", "blocker/a.kvr"}, "kvr: blocker: cannot create folder: a file of that name is in the way\n", ""},
      {{"encode", "a.png", "-o", "blocker/sub/a.kvr"}, "kvr: blocker/sub: cannot create folder: blocker is not a folder\n", ""},
  };
  if (geteuid() != 0) {  // root writes anywhere
    // Read and execute stay on, so the test can still list the folder to see that nothing was left
    // in it.
    std::filesystem::permissions(folder + "/locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    cases.push_back({{"encode", "a.png", "-o", "locked/a.kvr"}, "kvr: locked/a.kvr: cannot create: Permission denied\n", "locked"});
  }
  for (const Case& c : cases) {
    const kvr_test::Run run = RunKvr(c.args, folder);
    EXPECT_EQ(run.exitCode, 1) << c.err;
    EXPECT_EQ(run.err, c.err);
    if (!c.checked.empty()) {
      EXPECT_EQ(kvr_test::Names(folder + "/" + c.checked), std::vector<std::string>{}) << c.err;
    }
  }
  // Gives the permissions back so the folder can be cleaned up. The run as root passes here too,
  // where it changes nothing that matters.
  std::filesystem::permissions(folder + "/locked", std::filesystem::perms::owner_all);
  // Neither a temporary file nor a half-made output folder may appear next to the inputs.
  EXPECT_EQ(kvr_test::Names(folder), (std::vector<std::string>{"a.png", "blocker", "locked"}));
}

TEST(Encode, EightJobsWriteExactlyTheFilesOfOne) {
  // Quantised pictures among them: each takes all its quantiser threads with one job, one with
  // eight, and the palettes must not depend on it.
  const std::string folder = kvr_test::TestFolder();
  std::vector<std::string> inputs;
  for (uint32_t i = 0; i < 12; ++i) {
    png_fixture::PngPicture picture;
    picture.width = 40 + i;
    picture.height = 24;
    picture.colourType = PNG_COLOR_TYPE_RGB;
    // Photo-like pixels stand for pictures with more colours than a palette holds, and the seed i
    // + 1 makes each input different, so outputs swapped between jobs would show.
    const Bytes rgb = fixtures::PhotoLikeRgb(picture.width, picture.height, i + 1);
    picture.samples.assign(rgb.begin(), rgb.end());
    inputs.push_back("p" + std::to_string(i) + ".png");
    kvr_test::WriteIn(folder, inputs.back(), png_fixture::WritePng(picture));
  }
  for (const char* variant : {"PP", "pp", "DC"}) {
    SCOPED_TRACE(variant);
    // The two commands differ only in the number of jobs and the output folder. Dithering is on,
    // so the placing of colours is compared as well as the palettes.
    std::vector<std::string> one = {"encode", "--quiet", "--dither", "--variant", variant, "-j1", "-o", std::string("one-") + variant};
    std::vector<std::string> eight = {"encode", "--quiet", "--dither", "--variant", variant, "-j8", "-o", std::string("eight-") + variant};
    one.insert(one.end(), inputs.begin(), inputs.end());
    eight.insert(eight.end(), inputs.begin(), inputs.end());
    ASSERT_EQ(RunKvr(one, folder).exitCode, 0);
    ASSERT_EQ(RunKvr(eight, folder).exitCode, 0);
    for (uint32_t i = 0; i < 12; ++i) {
      const std::string name = "/p" + std::to_string(i) + ".kvr";
      // Bytes are compared, not colours, so a palette in another order fails even when the picture
      // looks the same.
      EXPECT_TRUE(fixtures::ReadFileBytes(folder + "/one-" + variant + name) ==
                  fixtures::ReadFileBytes(folder + "/eight-" + variant + name))
          << name;
    }
  }
}

}  // namespace
