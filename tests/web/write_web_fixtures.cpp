// Writes the browser tests' fixtures into a folder: pictures of every variant (odd widths
// included), packs, a truncated pack, a picture cut short, a file that is no KVR, and
// expected.json with what the native plug-ins answer for each file when called as the page calls
// them (native_answers.h), with the pixels in one <file>.rgba per file: RGBA, top row first; and
// for the Python package's tests, which use the same files, each 4- or 8-bit entry's palette and
// its indexes (in <file>.index, top row first).
#include <array>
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
using web_fixtures::Entry;

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string EntryJson(const Entry& entry) {
  std::string json = "{\"name\": " + Quoted(entry.name) + ", \"position\": " + std::to_string(entry.position) +
                     ", \"length\": " + std::to_string(entry.length) + ", \"variant\": " + Quoted(entry.variant) +
                     ", \"width\": " + std::to_string(entry.width) + ", \"height\": " + std::to_string(entry.height) +
                     ", \"depth\": " + std::to_string(entry.depth) + ", \"rgbaOffset\": " + std::to_string(entry.rgbaOffset);
  if (entry.palette.empty()) return json + "}";
  json += ", \"indexOffset\": " + std::to_string(entry.indexOffset) + ", \"palette\": [";
  for (size_t k = 0; k < entry.palette.size(); ++k) {
    const std::array<uint8_t, 3>& rgb = entry.palette[k];
    json += std::string(k ? ", [" : "[") + std::to_string(rgb[0]) + ", " + std::to_string(rgb[1]) + ", " +
            std::to_string(rgb[2]) + "]";
  }
  return json + "]}";
}

// One fixture file: its bytes and the variants of the images in it, in order.
struct Fixture {
  Fixture(std::string fileName, Bytes content, std::vector<Variant> kinds)
      : name(std::move(fileName)), bytes(std::move(content)), variants(std::move(kinds)) {}
  explicit Fixture(std::string fileName) : name(std::move(fileName)) {}

  std::string name;
  Bytes bytes;
  std::vector<Variant> variants;
  std::vector<fixtures::PackEntryAt> images;  // where the images were put, for packs
};

struct Sized {
  Variant variant;
  uint32_t width;
  uint32_t height;
};

// Every variant at sizes with odd widths, odd and even heights, one pixel, and a row that is not
// a whole byte at 4 bits. Direct colour starts at five pixels (16 bytes), the least a picture
// file can hold, and the long 4-bit header needs an even pixel count.
const Sized kPictures[] = {
    {Variant::ShortPP, 1, 1},  {Variant::ShortPP, 3, 3},   {Variant::ShortPP, 7, 5},  {Variant::ShortPP, 16, 4},
    {Variant::ShortPP, 33, 20}, {Variant::ShortDC, 5, 1},  {Variant::ShortDC, 3, 2},  {Variant::ShortDC, 7, 5},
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
  Fixture fixture("mixed.kvr");
  fixtures::PackBuilder pack;
  uint32_t seed = 100;
  for (const Sized& image : images) {
    if (image.variant == Variant::Long4) pack.Gap(8);
    pack.Add(fixtures::MakeImage(image.variant, image.width, image.height, seed++)).AlignTo4();
    fixture.variants.push_back(image.variant);
  }
  fixture.bytes = pack.bytes();
  fixture.images = pack.entries();
  return fixture;
}

// A pack led by an offset word that points past the first window: to 400, which the pack
// detection finds in the head of the file, or to 2000, beyond the head, which it reads from the
// file by its name.
Fixture OffsetPack(const char* name, uint32_t offset) {
  Fixture fixture(name);
  fixture.variants = {Variant::ShortDC, Variant::Shortpp, Variant::Long8};
  fixtures::PackBuilder pack;
  pack.OffsetWord(offset).Gap(offset - 4);
  pack.Add(fixtures::MakeImage(Variant::ShortDC, 11, 3, 7)).AlignTo4();
  pack.Add(fixtures::MakeImage(Variant::Shortpp, 5, 5, 8)).AlignTo4();
  pack.Add(fixtures::MakeImage(Variant::Long8, 2, 2, 9));
  fixture.bytes = pack.bytes();
  fixture.images = pack.entries();
  return fixture;
}

// A thousand small pictures, all five variants in turn.
Fixture ThousandPack() {
  Fixture fixture("thousand.kvr");
  fixtures::PackBuilder pack;
  for (uint32_t k = 0; k < 1000; ++k) {
    const Variant variant = fixtures::kAllVariants[k % 5];
    pack.Add(fixtures::MakeImage(variant, 24 + k % 7, 16 + k % 4 * 2, 1000 + k)).AlignTo4();
    fixture.variants.push_back(variant);
  }
  fixture.bytes = pack.bytes();
  fixture.images = pack.entries();
  return fixture;
}

// Every file the browser tests use.
std::vector<Fixture> AllFixtures() {
  std::vector<Fixture> files;
  for (const Sized& picture : kPictures) {
    const std::string name = std::string(fixtures::VariantName(picture.variant)) + "-" +
                             std::to_string(picture.width) + "x" + std::to_string(picture.height) + ".kvr";
    const uint32_t seed = picture.width * 31 + picture.height;
    files.emplace_back(name, fixtures::MakeImage(picture.variant, picture.width, picture.height, seed),
                       std::vector<Variant>{picture.variant});
  }
  files.push_back(MixedPack());
  files.push_back(OffsetPack("offset.kvr", 400));
  files.push_back(OffsetPack("far-offset.kvr", 2000));
  files.push_back(ThousandPack());
  // The mixed pack cut in the middle of its seventh picture: the six before it are listed.
  Fixture truncated = MixedPack();
  truncated.name = "truncated.kvr";
  const fixtures::PackEntryAt seventh = truncated.images.at(6);
  truncated.bytes.resize(seventh.position + seventh.length / 2);
  files.push_back(truncated);
  // A picture whose file ends before its pixels do, one too short to be read at all, and text.
  Bytes cutPicture = fixtures::MakeImage(Variant::ShortPP, 16, 16, 5);
  cutPicture.resize(cutPicture.size() - 100);
  files.emplace_back("cut-picture.kvr", cutPicture, std::vector<Variant>{Variant::ShortPP});
  files.emplace_back("DC-1x1.kvr", fixtures::MakeImage(Variant::ShortDC, 1, 1, 3), std::vector<Variant>{Variant::ShortDC});
  const std::string text = "These lines are plain text, which no viewer of KVR pictures should take for one.\n";
  Bytes notKvr;
  for (int line = 0; line < 40; ++line) notKvr.insert(notKvr.end(), text.begin(), text.end());
  files.emplace_back("not-kvr.txt", notKvr, std::vector<Variant>{});
  return files;
}

// Writes the file and its pixels into `folder`; its line of expected.json.
std::string WriteFixture(const web_fixtures::NativePlugins& plugins, const std::string& folder, const Fixture& file) {
  const std::string path = folder + "/" + file.name;
  fixtures::WriteFileBytes(path, file.bytes);
  const Answer answer = plugins.Inspect(path, file.name, file.variants);
  if (!file.images.empty() && answer.kind != "pack") throw std::runtime_error(path + ": built as a pack, not taken for one");
  if (!answer.rgba.empty()) fixtures::WriteFileBytes(path + ".rgba", answer.rgba);
  if (!answer.indexes.empty()) fixtures::WriteFileBytes(path + ".index", answer.indexes);
  std::string json = "{\"file\": " + Quoted(file.name) + ", \"size\": " + std::to_string(file.bytes.size()) +
                     ", \"kind\": " + Quoted(answer.kind) + ", \"entries\": [";
  for (size_t k = 0; k < answer.entries.size(); ++k) json += (k ? ",\n    " : "\n    ") + EntryJson(answer.entries[k]);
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
