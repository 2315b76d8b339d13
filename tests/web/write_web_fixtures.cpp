// Writes the browser tests' fixtures into a folder: pictures of every variant (odd widths
// included), packs, a truncated pack, a file that is no KVR, and expected.json with what the
// native plug-ins answer for each file when called as the page calls them (the head of the file
// to IsSupported, the listing, the picture info and the decoded pixels at every entry's
// position in the file), with the pixels in one <file>.rgba per file: RGBA, top row first.
//
// The native libraries are loaded with dlopen, one each, as a host loads them.
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kvr_fixtures.h"
#include "plugin_abi.h"

namespace {

using fixtures::Bytes;
using fixtures::Variant;

// How much of the head of a file the page hands to IsSupported (zero-filled past the end).
constexpr size_t kHeadLength = 2048;

class Library {
 public:
  explicit Library(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) throw std::runtime_error(std::string("cannot load ") + path + ": " + dlerror());
  }
  ~Library() { dlclose(handle_); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  template <typename F>
  F Find(const char* name) const {
    void* symbol = dlsym(handle_, name);
    if (symbol == nullptr) throw std::runtime_error(std::string("no export ") + name);
    return reinterpret_cast<F>(symbol);
  }

  // The bytes of a block the library handed over; the block is freed.
  Bytes Take(HLOCAL block) const {
    const uint8_t* bytes = static_cast<const uint8_t*>(Find<void* (*)(HLOCAL)>("PlatformHostLock")(block));
    Bytes copy(bytes, bytes + Find<uint32_t (*)(HLOCAL)>("PlatformHostSize")(block));
    Find<void (*)(HLOCAL)>("PlatformHostUnlock")(block);
    Find<void (*)(HLOCAL)>("PlatformHostFree")(block);
    return copy;
  }

 private:
  void* handle_;
};

typedef int32_t (*IsSupportedFn)(const char*, uintptr_t);
typedef int32_t (*GetArchiveInfoFn)(const char*, LongPtr, uint32_t, HLOCAL*);
typedef int32_t (*GetPictureInfoFn)(const char*, LongPtr, uint32_t, PictureInfo*);
typedef int32_t (*GetPictureFn)(const char*, LongPtr, uint32_t, HLOCAL*, HLOCAL*, ProgressCallback, LongPtr);

constexpr uint32_t kFileInput = 0;

struct Entry {
  std::string name;
  uint32_t position = 0;
  uint32_t length = 0;
  std::string variant;
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;
  size_t rgbaOffset = 0;
};

struct Answer {
  std::string kind = "unknown";
  std::vector<Entry> entries;
  Bytes rgba;
};

// A bottom-up Windows bitmap (info block with its 256-slot palette, pixel block) as RGBA rows,
// top row first, alpha 255.
Bytes BitmapToRgba(const Bytes& info, const Bytes& bits) {
  BitmapInfoHeader header;
  std::memcpy(&header, info.data(), sizeof header);
  const uint32_t width = static_cast<uint32_t>(header.biWidth);
  const uint32_t height = static_cast<uint32_t>(header.biHeight);
  const uint32_t stride = ((header.biBitCount * width + 31) / 32) * 4;
  const RgbQuad* palette = reinterpret_cast<const RgbQuad*>(info.data() + sizeof header);
  Bytes rgba;
  rgba.reserve(size_t{width} * height * 4);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = bits.data() + size_t{height - 1 - y} * stride;
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t blue, green, red;
      if (header.biBitCount == 24) {
        blue = row[3 * x];
        green = row[3 * x + 1];
        red = row[3 * x + 2];
      } else {
        const uint8_t index = header.biBitCount == 8 ? row[x] : (x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4);
        blue = palette[index].rgbBlue;
        green = palette[index].rgbGreen;
        red = palette[index].rgbRed;
      }
      rgba.insert(rgba.end(), {red, green, blue, 255});
    }
  }
  return rgba;
}

class NativePlugins {
 public:
  NativePlugins(const char* tobekPath, const char* meranPath) : tobek_(tobekPath), meran_(meranPath) {}

  // What the page is expected to find in the file at `path`, whose images were built as
  // `variants` in order (a picture file: one).
  Answer Inspect(const std::string& path, const std::string& name, const std::vector<Variant>& variants) const {
    const Bytes bytes = fixtures::ReadFileBytes(path);
    Bytes head(kHeadLength, 0);
    std::memcpy(head.data(), bytes.data(), std::min(bytes.size(), kHeadLength));
    const uintptr_t headAddress = reinterpret_cast<uintptr_t>(head.data());
    Answer answer;
    std::vector<Entry> found;
    if (tobek_.Find<IsSupportedFn>("IsSupported")(path.c_str(), headAddress) == 1) {
      answer.kind = "pack";
      HLOCAL list = nullptr;
      if (tobek_.Find<GetArchiveInfoFn>("GetArchiveInfo")(path.c_str(), 0, kFileInput, &list) == Ok) {
        const Bytes records = tobek_.Take(list);
        for (size_t at = 0; at + sizeof(fileInfo) <= records.size(); at += sizeof(fileInfo)) {
          fileInfo record;
          std::memcpy(&record, records.data() + at, sizeof record);
          Entry entry;
          entry.name = record.filename;
          entry.position = record.position;
          entry.length = record.compsize;
          found.push_back(entry);
        }
      }
    } else if (meran_.Find<IsSupportedFn>("IsSupported")(path.c_str(), headAddress) == 1) {
      answer.kind = "picture";
      Entry entry;
      entry.name = name;
      entry.length = static_cast<uint32_t>(bytes.size());
      found.push_back(entry);
    }
    for (size_t k = 0; k < found.size(); ++k) {
      Entry& entry = found[k];
      if (k >= variants.size()) throw std::runtime_error(path + ": more entries than images built");
      entry.variant = fixtures::VariantName(variants[k]);
      PictureInfo info;
      if (meran_.Find<GetPictureInfoFn>("GetPictureInfo")(path.c_str(), static_cast<LongPtr>(entry.position),
                                                          kFileInput, &info) != Ok) {
        if (answer.kind == "picture") break;  // a picture that cannot be read: no entry
        throw std::runtime_error(path + ": a listed entry without picture info");
      }
      entry.width = info.width;
      entry.height = info.height;
      entry.depth = info.colorDepth;
      HLOCAL infoBlock = nullptr, bitsBlock = nullptr;
      if (meran_.Find<GetPictureFn>("GetPicture")(path.c_str(), static_cast<LongPtr>(entry.position), kFileInput,
                                                  &infoBlock, &bitsBlock, nullptr, 0) != Ok) {
        throw std::runtime_error(path + ": an entry with picture info that does not decode");
      }
      const Bytes infoBytes = meran_.Take(infoBlock);
      const Bytes rgba = BitmapToRgba(infoBytes, meran_.Take(bitsBlock));
      entry.rgbaOffset = answer.rgba.size();
      answer.rgba.insert(answer.rgba.end(), rgba.begin(), rgba.end());
      answer.entries.push_back(entry);
    }
    return answer;
  }

 private:
  Library tobek_;
  Library meran_;
};

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string EntryJson(const Entry& entry) {
  return "{\"name\": " + Quoted(entry.name) + ", \"position\": " + std::to_string(entry.position) +
         ", \"length\": " + std::to_string(entry.length) + ", \"variant\": " + Quoted(entry.variant) +
         ", \"width\": " + std::to_string(entry.width) + ", \"height\": " + std::to_string(entry.height) +
         ", \"depth\": " + std::to_string(entry.depth) + ", \"rgbaOffset\": " + std::to_string(entry.rgbaOffset) + "}";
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  try {
    const std::string folder = argv[1];
    const NativePlugins plugins(KVR_TOBEK_SO, KVR_MERAN_SO);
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

    std::string json = "{\"files\": [\n";
    for (size_t f = 0; f < files.size(); ++f) {
      const Fixture& file = files[f];
      const std::string path = folder + "/" + file.name;
      fixtures::WriteFileBytes(path, file.bytes);
      const Answer answer = plugins.Inspect(path, file.name, file.variants);
      if (!file.images.empty() && answer.kind != "pack") throw std::runtime_error(path + ": built as a pack, not taken for one");
      if (!answer.rgba.empty()) fixtures::WriteFileBytes(path + ".rgba", answer.rgba);
      json += "  {\"file\": " + Quoted(file.name) + ", \"size\": " + std::to_string(file.bytes.size()) +
              ", \"kind\": " + Quoted(answer.kind) + ", \"entries\": [";
      for (size_t k = 0; k < answer.entries.size(); ++k) json += (k ? ",\n    " : "\n    ") + EntryJson(answer.entries[k]);
      json += "]}";
      json += f + 1 < files.size() ? ",\n" : "\n";
    }
    json += "]}\n";
    const Bytes jsonBytes(json.begin(), json.end());
    fixtures::WriteFileBytes(folder + "/expected.json", jsonBytes);
    std::printf("wrote %zu fixture files and expected.json into %s\n", files.size(), folder.c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "write_web_fixtures: %s\n", error.what());
    return 1;
  }
  return 0;
}
