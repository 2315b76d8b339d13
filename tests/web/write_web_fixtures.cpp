// Writes the browser tests' fixtures into a folder: pictures of every variant (odd widths
// included, and pictures shorter than Meran's header probe), packs, a truncated pack, a pack cut
// inside its second picture, a picture with bytes after it, a picture cut short, a file that is
// no KVR, a pack of 50,000 pictures, and expected.json with what the native libraries answer for
// each file when the page's questions are put to them (native_answers.h), with the pixels in one
// <file>.rgba per file: RGBA, top row first; and for the Python package's tests, which use the
// same files, each 4- or 8-bit entry's indexes (in <file>.index, top row first).
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kvr_fixtures.h"
#include "native_answers.h"

namespace {

using fixtures::Bytes;
using fixtures::Variant;
using web_fixtures::Answer;
using web_fixtures::Built;
using web_fixtures::Entry;
using web_fixtures::Swatch;

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Palettes are written for files of a few entries only, where the tests look at them.
constexpr size_t kMostEntriesWithPalettes = 16;

std::string PaletteJson(const std::vector<Swatch>& palette) {
  std::string json;
  for (const Swatch& swatch : palette) {
    json += std::string(json.empty() ? "" : ", ") + "[" + std::to_string(swatch.red) + ", " +
            std::to_string(swatch.green) + ", " + std::to_string(swatch.blue) + ", " + std::to_string(swatch.word) + "]";
  }
  return ", \"palette\": [" + json + "]";
}

std::string EntryJson(const Entry& entry, bool withPalette) {
  return "{\"name\": " + Quoted(entry.name) + ", \"position\": " + std::to_string(entry.position) +
         ", \"length\": " + std::to_string(entry.length) + ", \"variant\": " + Quoted(entry.variant) +
         ", \"width\": " + std::to_string(entry.width) + ", \"height\": " + std::to_string(entry.height) +
         ", \"depth\": " + std::to_string(entry.depth) + ", \"rgbaOffset\": " + std::to_string(entry.rgbaOffset) +
         (withPalette && !entry.palette.empty()
              ? ", \"indexOffset\": " + std::to_string(entry.indexOffset) + PaletteJson(entry.palette)
              : "") +
         "}";
}

// One fixture file: its bytes and what it was built as.
struct Fixture {
  // A picture file: the picture, then `after` (bytes that are no picture, or nothing).
  Fixture(std::string fileName, Bytes picture, Variant variant, const Bytes& after = {})
      : name(std::move(fileName)), bytes(std::move(picture)) {
    built.variants = {variant};
    built.pictureLength = static_cast<uint32_t>(bytes.size());
    bytes.insert(bytes.end(), after.begin(), after.end());
  }
  // A pack, from `pack`'s bytes and the images put into it.
  Fixture(std::string fileName, const fixtures::PackBuilder& pack, std::vector<Variant> variants)
      : name(std::move(fileName)), bytes(pack.bytes()), images(pack.entries()) {
    built.pack = true;
    built.variants = std::move(variants);
  }
  // Bytes that are no KVR file.
  Fixture(std::string fileName, Bytes content) : name(std::move(fileName)), bytes(std::move(content)) {}

  std::string name;
  Bytes bytes;
  Built built;
  std::vector<fixtures::PackEntryAt> images;  // where the images were put, for packs
};

struct Sized {
  Variant variant;
  uint32_t width;
  uint32_t height;
};

// Every variant at sizes with odd widths, odd and even heights, one pixel, and a row that is not
// a whole byte at 4 bits. Direct colour at one and four pixels makes picture files of 8 and 14
// bytes, shorter than the 16 that Meran's header test reads; the long 4-bit header needs an even
// pixel count.
const Sized kPictures[] = {
    {Variant::ShortPP, 1, 1},  {Variant::ShortPP, 3, 3},   {Variant::ShortPP, 7, 5},  {Variant::ShortPP, 16, 4},
    {Variant::ShortPP, 33, 20}, {Variant::ShortDC, 1, 1},  {Variant::ShortDC, 2, 2},  {Variant::ShortDC, 5, 1},
    {Variant::ShortDC, 3, 2},  {Variant::ShortDC, 7, 5},
    {Variant::ShortDC, 16, 4}, {Variant::ShortDC, 33, 20}, {Variant::Shortpp, 1, 1},  {Variant::Shortpp, 3, 3},
    {Variant::Shortpp, 7, 5},  {Variant::Shortpp, 16, 4},  {Variant::Shortpp, 33, 20}, {Variant::Long8, 1, 1},
    {Variant::Long8, 3, 3},    {Variant::Long8, 7, 5},     {Variant::Long8, 16, 4},   {Variant::Long8, 33, 20},
    {Variant::Long4, 2, 1},    {Variant::Long4, 3, 2},     {Variant::Long4, 7, 6},    {Variant::Long4, 16, 4},
    {Variant::Long4, 33, 20},
};

// A pack of every variant with odd widths, a first picture whose end the pack detection finds
// the second one at, the two smallest direct-colour pictures (shorter than
// a header probe: they decode only from the pack file at their position), ends off a multiple
// of 4 that the walk re-aligns, a gap of 8, and a picture large enough to be scaled down.
Fixture MixedPack() {
  const Sized images[] = {
      {Variant::ShortPP, 9, 6},  {Variant::Shortpp, 3, 3},  {Variant::ShortDC, 1, 1},  {Variant::Long8, 5, 3},
      {Variant::Long4, 9, 2},    {Variant::ShortDC, 17, 9}, {Variant::ShortPP, 40, 30}, {Variant::Shortpp, 31, 7},
      {Variant::Long4, 33, 20},  {Variant::ShortDC, 2, 1},  {Variant::ShortPP, 160, 120}, {Variant::Long8, 21, 11},
  };
  fixtures::PackBuilder pack;
  std::vector<Variant> variants;
  uint32_t seed = 100;
  for (const Sized& image : images) {
    if (image.variant == Variant::Long4) pack.Gap(8);
    pack.Add(fixtures::MakeImage(image.variant, image.width, image.height, seed++)).AlignTo4();
    variants.push_back(image.variant);
  }
  return Fixture("mixed.kvr", pack, variants);
}

// A pack led by an offset word that points past the first window: to 400, which the pack
// detection finds in the head of the file, or to 2000, beyond the head, which it reads from the
// file by its name.
Fixture OffsetPack(const char* name, uint32_t offset) {
  fixtures::PackBuilder pack;
  pack.OffsetWord(offset).Gap(offset - 4);
  pack.Add(fixtures::MakeImage(Variant::ShortDC, 11, 3, 7)).AlignTo4();
  pack.Add(fixtures::MakeImage(Variant::Shortpp, 5, 5, 8)).AlignTo4();
  pack.Add(fixtures::MakeImage(Variant::Long8, 2, 2, 9));
  return Fixture(name, pack, {Variant::ShortDC, Variant::Shortpp, Variant::Long8});
}

// `count` small pictures, all five variants in turn, of sizes from `width` × `height` up.
Fixture ManySmallPictures(const char* name, uint32_t count, uint32_t width, uint32_t height) {
  fixtures::PackBuilder pack;
  std::vector<Variant> variants;
  for (uint32_t k = 0; k < count; ++k) {
    const Variant variant = fixtures::kAllVariants[k % 5];
    pack.Add(fixtures::MakeImage(variant, width + k % 7, height + k % 4 * 2, 1000 + k)).AlignTo4();
    variants.push_back(variant);
  }
  return Fixture(name, pack, variants);
}

// A pack whose first picture is longer than the head of the file that the pack detection
// searches, cut in the middle of its second picture: only a walk past the first picture finds
// the second one's header.
Fixture CutPack() {
  fixtures::PackBuilder pack;
  pack.Add(fixtures::MakeImage(Variant::ShortPP, 64, 40, 21)).AlignTo4();
  pack.Add(fixtures::MakeImage(Variant::ShortDC, 40, 30, 22));
  Fixture fixture("cut-pack.kvr", pack, {Variant::ShortPP, Variant::ShortDC});
  const fixtures::PackEntryAt second = fixture.images.at(1);
  fixture.bytes.resize(second.position + second.length / 2);
  return fixture;
}

// Every file the browser tests use.
std::vector<Fixture> AllFixtures() {
  std::vector<Fixture> files;
  for (const Sized& picture : kPictures) {
    const std::string name = std::string(fixtures::VariantName(picture.variant)) + "-" +
                             std::to_string(picture.width) + "x" + std::to_string(picture.height) + ".kvr";
    const uint32_t seed = picture.width * 31 + picture.height;
    files.emplace_back(name, fixtures::MakeImage(picture.variant, picture.width, picture.height, seed), picture.variant);
  }
  files.push_back(MixedPack());
  files.push_back(OffsetPack("offset.kvr", 400));
  files.push_back(OffsetPack("far-offset.kvr", 2000));
  files.push_back(ManySmallPictures("thousand.kvr", 1000, 24, 16));
  // Fifty thousand pictures of 8 × 8 pixels and a little more: only their number is recorded.
  Fixture many = ManySmallPictures("fifty-thousand.kvr", 50000, 8, 8);
  many.built.countOnly = true;
  files.push_back(many);
  files.push_back(CutPack());
  // The mixed pack cut in the middle of its seventh picture: the six before it are listed.
  Fixture truncated = MixedPack();
  truncated.name = "truncated.kvr";
  const fixtures::PackEntryAt seventh = truncated.images.at(6);
  truncated.bytes.resize(seventh.position + seventh.length / 2);
  files.push_back(truncated);
  // A picture wider than a phone's stage, and less than half as wide as a desktop's.
  files.emplace_back("wide.kvr", fixtures::MakeImage(Variant::ShortPP, 370, 120, 11), Variant::ShortPP);
  // A picture with 300 bytes after it that hold no picture; one whose file ends before its
  // pixels do (whose header says more than the file holds); and text.
  files.emplace_back("trailing.kvr", fixtures::MakeImage(Variant::ShortPP, 33, 20, 6), Variant::ShortPP,
                     fixtures::PackBuilder().Gap(300).bytes());
  Bytes cutPicture = fixtures::MakeImage(Variant::ShortPP, 16, 16, 5);
  cutPicture.resize(cutPicture.size() - 100);
  files.emplace_back("cut-picture.kvr", cutPicture, Variant::ShortPP);
  const std::string text = "These lines are plain text, which no viewer of KVR pictures should take for one.\n";
  Bytes notKvr;
  for (int line = 0; line < 40; ++line) notKvr.insert(notKvr.end(), text.begin(), text.end());
  files.emplace_back("not-kvr.txt", notKvr);
  return files;
}

// Writes the file and its pixels into `folder`; its line of expected.json.
std::string WriteFixture(const web_fixtures::NativePlugins& plugins, const std::string& folder, const Fixture& file) {
  const std::string path = folder + "/" + file.name;
  fixtures::WriteFileBytes(path, file.bytes);
  const Answer answer = plugins.Inspect(path, file.name, file.built);
  if (file.built.pack && answer.kind != "pack") throw std::runtime_error(path + ": built as a pack, not taken for one");
  if (!answer.rgba.empty()) fixtures::WriteFileBytes(path + ".rgba", answer.rgba);
  if (!answer.indexes.empty()) fixtures::WriteFileBytes(path + ".index", answer.indexes);
  std::string json = "{\"file\": " + Quoted(file.name) + ", \"size\": " + std::to_string(file.bytes.size()) +
                     ", \"kind\": " + Quoted(answer.kind) + ", \"listed\": " + std::to_string(answer.listed) +
                     (file.built.countOnly ? ", \"countOnly\": true" : "") + ", \"entries\": [";
  const bool withPalettes = answer.entries.size() <= kMostEntriesWithPalettes;
  for (size_t k = 0; k < answer.entries.size(); ++k) {
    json += (k ? ",\n    " : "\n    ") + EntryJson(answer.entries[k], withPalettes);
  }
  return json + "]}";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  try {
    const web_fixtures::NativePlugins plugins(KVR_TOBEK_SO, KVR_MERAN_SO);
    const std::vector<Fixture> files = AllFixtures();
    std::string json = "{\"files\": [\n";
    for (size_t f = 0; f < files.size(); ++f) {
      json += "  " + WriteFixture(plugins, argv[1], files[f]) + (f + 1 < files.size() ? ",\n" : "\n");
    }
    json += "]}\n";
    fixtures::WriteFileBytes(std::string(argv[1]) + "/expected.json", Bytes(json.begin(), json.end()));
    std::printf("wrote %zu fixture files and expected.json into %s\n", files.size(), argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "write_web_fixtures: %s\n", error.what());
    return 1;
  }
  return 0;
}
