// kvr info and kvr list: what each file is and what a pack holds, as text and as JSON parsed
// back; and the demonstration pack, which holds every variant.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "kvr_fixtures.h"
#include "kvr_tool.h"

using fixtures::Bytes;
using fixtures::MakeImage;
using fixtures::PackBuilder;
using fixtures::Variant;
using kvr_test::Lines;
using kvr_test::RunKvr;
using nlohmann::json;

namespace {

struct PictureCase {
  Variant variant;
  uint32_t width;
  uint32_t height;
  uint64_t length;  // from the format's table of lengths
};

// The lengths are written out rather than computed, so they check MakeImage as well as kvr. Both
// ShortDC rows fit 6 + 2 * width * height: 5 x 3 gives 6 + 30 = 36, and 1 x 1 gives 6 + 2 = 8.
const PictureCase kPictures[] = {
    {Variant::ShortPP, 16, 16, 774},  {Variant::ShortDC, 5, 3, 36},     {Variant::Shortpp, 3, 3, 42},
    {Variant::Long8, 10, 4, 568},     {Variant::Long4, 6, 1, 51},       {Variant::ShortDC, 1, 1, 8},
};

TEST(Info, SaysForEachFileWhatItIs) {
  const std::string folder = kvr_test::TestFolder();
  // files and wantText grow in step, and the first entries follow kPictures, so one index serves
  // all three further down.
  std::vector<std::string> files;
  std::vector<std::string> wantText;
  for (size_t i = 0; i < std::size(kPictures); ++i) {
    const PictureCase& c = kPictures[i];
    const Bytes image = MakeImage(c.variant, c.width, c.height, static_cast<uint32_t>(i + 1));
    // Stops the test here, since the expected text and JSON both quote c.length and would mislead
    // if the picture had another size.
    ASSERT_EQ(image.size(), c.length);
    files.push_back("p" + std::to_string(i) + ".kvr");
    kvr_test::WriteIn(folder, files.back(), image);
    wantText.push_back(files.back() + ": KVR picture, " + fixtures::VariantName(c.variant) + ", " +
                       std::to_string(c.width) + " x " + std::to_string(c.height) + ", " +
                       std::to_string(fixtures::DepthOf(c.variant)) + "-bit, " + std::to_string(c.length) + " bytes");
  }
  PackBuilder pack;
  // The gap must not be counted as an entry, so the pack still has 3.
  pack.Add(MakeImage(Variant::ShortPP, 16, 16, 1)).Gap(8).Add(MakeImage(Variant::Long4, 6, 2, 2)).Add(MakeImage(Variant::ShortDC, 9, 9, 3));
  files.push_back("pack.dat");
  kvr_test::WriteIn(folder, files.back(), pack.bytes());
  wantText.push_back("pack.dat: KVR pack, 3 entries");
  files.push_back("text.txt");
  // A file that is neither kind gets a line of its own like the rest and does not make the run
  // fail.
  kvr_test::WriteIn(folder, files.back(), Bytes(300, 'a'));
  wantText.push_back("text.txt: neither a KVR picture nor a KVR pack");

  std::vector<std::string> args = {"info"};
  args.insert(args.end(), files.begin(), files.end());
  kvr_test::Run run = RunKvr(args, folder);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Lines(run.out), wantText);

  // The option comes after the file names here and before the name in the next test; both orders
  // have to work.
  args.push_back("--json");
  run = RunKvr(args, folder);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  // Guards the indexing below: six pictures, the pack and the text file make eight lines, each a
  // JSON document of its own.
  ASSERT_EQ(lines.size(), files.size());
  for (size_t i = 0; i < std::size(kPictures); ++i) {
    const json object = json::parse(lines[i]);
    // Whole objects are compared, so an extra or missing key fails as well. The order of keys does
    // not matter, and numbers compare by value whether signed or unsigned.
    EXPECT_EQ(object, (json{{"file", files[i]},
                            {"kind", "picture"},
                            {"variant", fixtures::VariantName(kPictures[i].variant)},
                            {"width", kPictures[i].width},
                            {"height", kPictures[i].height},
                            {"depth", fixtures::DepthOf(kPictures[i].variant)},
                            {"length", kPictures[i].length}}));
  }
  // The pack and the text file were pushed last, in that order, so they are the last two lines.
  EXPECT_EQ(json::parse(lines[lines.size() - 2]), (json{{"file", "pack.dat"}, {"kind", "pack"}, {"entries", 3}}));
  EXPECT_EQ(json::parse(lines.back()), (json{{"file", "text.txt"}, {"kind", "neither"}}));
}

TEST(Info, JsonParsesWhateverTheFileIsNamed) {
  const std::string folder = kvr_test::TestFolder();
  const std::string name = "say \"hi\"\\\t\xFF\xC3\xA9.kvr";  // quotes, a backslash, a tab, a stray byte, UTF-8
  kvr_test::WriteIn(folder, name, MakeImage(Variant::ShortPP, 4, 4));
  const kvr_test::Run run = RunKvr({"info", "--json", name}, folder);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // json::parse throws on bytes that are not valid UTF-8, so passing the 0xFF through unchanged
  // would fail before the comparison. The two bytes after it form a valid character and must come
  // through as they are.
  EXPECT_EQ(json::parse(run.out)["file"], "say \"hi\"\\\t\xEF\xBF\xBD\xC3\xA9.kvr") << "the stray byte as U+FFFD";
}

TEST(Info, TellsOfAPackCutShortWithoutFailing) {
  const std::string folder = kvr_test::TestFolder();
  PackBuilder pack;
  pack.Add(MakeImage(Variant::ShortPP, 16, 16, 1)).Add(MakeImage(Variant::ShortDC, 30, 30, 2));
  Bytes bytes = pack.bytes();
  // The second picture is 6 + 2 * 30 * 30 = 1806 bytes, so losing one byte leaves 1805. It starts
  // at 774, straight after the first picture. One missing byte is enough to drop it from the
  // count.
  bytes.resize(bytes.size() - 1);
  kvr_test::WriteIn(folder, "cut.kvr", bytes);
  kvr_test::Run run = RunKvr({"info", "cut.kvr"}, folder);
  // A cut pack is a finding for info, which ends with 0; list and extract end with 1 for the same
  // condition.
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "cut.kvr: KVR pack, 1 entry, cut short: the picture after 000.KVR, at byte 774, needs 1806 bytes and "
            "1805 remain\n");
  run = RunKvr({"info", "--json", "cut.kvr"}, folder);
  EXPECT_EQ(json::parse(run.out), (json{{"file", "cut.kvr"},
                                        {"kind", "pack"},
                                        {"entries", 1},
                                        {"cut", {{"position", 774}, {"needs", 1806}, {"remains", 1805}}}}));
}

// A pack with filler, a re-aligned image and a leading offset word: positions as the builder
// placed them.
PackBuilder MixedPack() {
  PackBuilder pack;
  // The word and the gap together fill 300 bytes, so the first picture starts at the offset the
  // word gives. It is 774 bytes long and ends at 1074, and the alignment then moves the next one
  // to 1076.
  pack.OffsetWord(300).Gap(296);
  pack.Add(MakeImage(Variant::ShortPP, 16, 16, 1));  // ends 2 bytes past a multiple of 4
  pack.AlignTo4().Add(MakeImage(Variant::Shortpp, 3, 3, 2));
  pack.AlignTo4().Add(MakeImage(Variant::Long8, 7, 3, 3));
  pack.Gap(8).Add(MakeImage(Variant::ShortDC, 2, 2, 4)).Add(MakeImage(Variant::Long4, 12, 5, 5));
  return pack;
}

TEST(List, ShowsEveryEntryWithItsPictureFacts) {
  const std::string folder = kvr_test::TestFolder();
  const PackBuilder pack = MixedPack();
  kvr_test::WriteIn(folder, "mixed.kvr", pack.bytes());
  // These two arrays repeat, in order, the pictures MixedPack adds; change them together with it.
  const Variant variants[] = {Variant::ShortPP, Variant::Shortpp, Variant::Long8, Variant::ShortDC, Variant::Long4};
  const uint32_t sizes[][2] = {{16, 16}, {3, 3}, {7, 3}, {2, 2}, {12, 5}};

  kvr_test::Run run = RunKvr({"list", "mixed.kvr"}, folder);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 6u);
  // The heading is checked to the character, while the rows below are read as words, so their
  // column widths are not pinned.
  EXPECT_EQ(lines[0], "name       position     length  variant          size  depth");
  for (size_t i = 0; i < 5; ++i) {
    std::istringstream row(lines[i + 1]);
    std::string name, variant, x;
    // Zeros to start with, so a row that cannot be read to its end fails the comparisons below
    // instead of reading unset values.
    uint64_t position = 0, length = 0;
    uint32_t width = 0, height = 0;
    int depth = 0;
    // The size is printed with spaces, as in 16 x 16, so it reads as three words, and x takes the
    // middle one.
    row >> name >> position >> length >> variant >> width >> x >> height >> depth;
    const std::string want = kvr_test::EntryName(i, ".KVR");
    EXPECT_EQ(name, want);
    EXPECT_EQ(position, pack.entries()[i].position) << name;
    EXPECT_EQ(length, pack.entries()[i].length) << name;
    EXPECT_EQ(variant, fixtures::VariantName(variants[i])) << name;
    EXPECT_EQ(width, sizes[i][0]) << name;
    EXPECT_EQ(height, sizes[i][1]) << name;
    EXPECT_EQ(depth, fixtures::DepthOf(variants[i])) << name;
  }

  run = RunKvr({"list", "--json", "mixed.kvr"}, folder);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const json listing = json::parse(run.out);
  EXPECT_EQ(listing["file"], "mixed.kvr");
  // The key is present just when the pack is cut short, so a reader of the JSON can test for it.
  EXPECT_FALSE(listing.contains("cut"));
  ASSERT_EQ(listing["entries"].size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    const std::string name = kvr_test::EntryName(i, ".KVR");
    EXPECT_EQ(listing["entries"][i], (json{{"name", name},
                                           {"position", pack.entries()[i].position},
                                           {"length", pack.entries()[i].length},
                                           {"variant", fixtures::VariantName(variants[i])},
                                           {"width", sizes[i][0]},
                                           {"height", sizes[i][1]},
                                           {"depth", fixtures::DepthOf(variants[i])}}));
  }
}

TEST(List, APackCutShortListsTheEntriesBeforeTheCutAndFails) {
  const std::string folder = kvr_test::TestFolder();
  PackBuilder pack = MixedPack();
  // Kept apart from the pack because its full length is what the message says is needed.
  const Bytes whole = MakeImage(Variant::ShortPP, 40, 40, 6);
  pack.Add(whole);
  Bytes bytes = pack.bytes();
  // All 600 bytes come out of the last picture, whose 40 x 40 pixels take more than that, so the
  // five entries before it stay whole.
  bytes.resize(bytes.size() - 600);
  kvr_test::WriteIn(folder, "cut.kvr", bytes);
  const std::string at = std::to_string(pack.entries()[5].position);
  const std::string cut = "cut short: the picture after 004.KVR, at byte " + at + ", needs " +
                          std::to_string(whole.size()) + " bytes and " + std::to_string(whole.size() - 600) + " remain";

  kvr_test::Run run = RunKvr({"list", "cut.kvr"}, folder);
  EXPECT_EQ(run.exitCode, 1);
  // The heading and five rows: the entries before the cut are still listed, and the message about
  // the cut goes to the error stream.
  EXPECT_EQ(Lines(run.out).size(), 6u) << run.out;
  EXPECT_EQ(run.err, "kvr: cut.kvr: " + cut + "\n");

  run = RunKvr({"list", "--json", "cut.kvr"}, folder);
  EXPECT_EQ(run.exitCode, 1);
  // Despite the failing exit code the output must still be one complete JSON document, with the
  // cut given beside the entries.
  const json listing = json::parse(run.out);
  EXPECT_EQ(listing["entries"].size(), 5u);
  EXPECT_EQ(listing["cut"], (json{{"position", pack.entries()[5].position},
                                  {"needs", whole.size()},
                                  {"remains", whole.size() - 600}}));
}

TEST(DemoPack, HoldsEveryVariantAndConvertsWhole) {
  const std::string folder = kvr_test::TestFolder();
  const kvr_test::Run made = kvr_test::RunProgram(KVR_DEMO_MAKER, {"demo.kvr"}, folder);
  // The later steps all read demo.kvr, so nothing more can be checked if making it fails.
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const kvr_test::Run listed = RunKvr({"list", "--json", "demo.kvr"}, folder);
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  std::set<std::string> variants;
  bool oddWidth4 = false, oddWidthDirect = false, tiny = false;
  const json listing = json::parse(listed.out);
  for (const json& entry : listing["entries"]) {
    variants.insert(entry["variant"].get<std::string>());
    const int width = entry["width"], depth = entry["depth"];
    // Each flag stays set once some entry meets its condition. The comparison and the && are
    // worked out before |=, so the whole condition is what gets added.
    oddWidth4 |= depth == 4 && width % 2 == 1;
    oddWidthDirect |= depth == 24 && width % 2 == 1;
    // Under 16 bytes means a very small picture: a 2 x 2 ShortDC is 6 + 8 = 14 bytes, while a 3 x
    // 2 one is already 18.
    tiny |= entry["length"].get<int>() < 16;
  }
  // Equality of the sets works both ways: a variant missing from the demonstration pack fails, and
  // so does a name not in this list.
  EXPECT_EQ(variants, (std::set<std::string>{"PP", "DC", "pp", "long8", "long4"}));
  EXPECT_TRUE(oddWidth4 && oddWidthDirect && tiny);
  const kvr_test::Run converted = RunKvr({"convert", "demo.kvr", "--quiet"}, folder);
  EXPECT_EQ(converted.exitCode, 0) << converted.err;
  // One output file for each listed entry, in the folder named after the pack, so a picture
  // skipped without an error would still be noticed.
  EXPECT_EQ(kvr_test::Names(folder + "/demo").size(), listing["entries"].size());
}

}  // namespace
