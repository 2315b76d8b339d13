#include "native_answers.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace web_fixtures {

namespace {

using fixtures::Bytes;
using fixtures::Variant;

// How much of the head of a file the page hands to IsSupported (zero-filled past the end).
constexpr size_t kHeadLength = 2048;

typedef int32_t (*IsSupportedFn)(const char*, uintptr_t);
typedef int32_t (*GetArchiveInfoFn)(const char*, LongPtr, uint32_t, HLOCAL*);
typedef int32_t (*GetPictureInfoFn)(const char*, LongPtr, uint32_t, PictureInfo*);
typedef int32_t (*GetPictureFn)(const char*, LongPtr, uint32_t, HLOCAL*, HLOCAL*, ProgressCallback, LongPtr);

constexpr uint32_t kFileInput = 0;
constexpr uint32_t kMemoryInput = 1;
// How many bytes Meran's header test reads at a picture's position.
constexpr size_t kHeaderProbe = 16;

// A bottom-up Windows bitmap (info block with its 256-slot palette, pixel block) as RGBA rows,
// top row first, alpha 255; of a 4- or 8-bit bitmap also the index of every pixel, top row
// first, appended to `indexes`.
Bytes BitmapToRgba(const Bytes& info, const Bytes& bits, Bytes* indexes) {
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
        indexes->push_back(index);
        blue = palette[index].rgbBlue;
        green = palette[index].rgbGreen;
        red = palette[index].rgbRed;
      }
      rgba.insert(rgba.end(), {red, green, blue, 255});
    }
  }
  return rgba;
}

// The palette of a 4- or 8-bit picture: each colour as Meran's bitmap gives it, beside the
// big-endian colour word the file holds right after the picture's header (6 bytes for the short
// variants, 16 for the long ones). None for direct colour.
std::vector<Swatch> PaletteOf(const Bytes& info, const Bytes& file, uint32_t position, Variant variant) {
  const int depth = fixtures::DepthOf(variant);
  if (depth == 24) return {};
  const bool isLong = variant == Variant::Long8 || variant == Variant::Long4;
  const size_t words = size_t{position} + (isLong ? 16 : 6);
  std::vector<Swatch> palette;
  for (size_t index = 0; index < (size_t{1} << depth); ++index) {
    RgbQuad slot;
    std::memcpy(&slot, info.data() + sizeof(BitmapInfoHeader) + index * sizeof slot, sizeof slot);
    const uint32_t word = (uint32_t{file.at(words + 2 * index)} << 8) | file.at(words + 2 * index + 1);
    palette.push_back(Swatch{slot.rgbRed, slot.rgbGreen, slot.rgbBlue, word});
  }
  return palette;
}

}  // namespace

LoadedLibrary::LoadedLibrary(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
  if (handle_ == nullptr) throw std::runtime_error(std::string("cannot load ") + path + ": " + dlerror());
}

LoadedLibrary::~LoadedLibrary() { dlclose(handle_); }

void* LoadedLibrary::Symbol(const char* name) const {
  void* symbol = dlsym(handle_, name);
  if (symbol == nullptr) throw std::runtime_error(std::string("no export ") + name);
  return symbol;
}

Bytes LoadedLibrary::Take(HLOCAL block) const {
  const uint8_t* bytes = static_cast<const uint8_t*>(Find<void* (*)(HLOCAL)>("HostBlockLock")(block));
  Bytes copy(bytes, bytes + Find<uint32_t (*)(HLOCAL)>("HostBlockSize")(block));
  Find<void (*)(HLOCAL)>("HostBlockUnlock")(block);
  Find<void (*)(HLOCAL)>("HostBlockFree")(block);
  return copy;
}

Answer NativePlugins::Inspect(const std::string& path, const std::string& name, const Built& built) const {
  const Bytes bytes = fixtures::ReadFileBytes(path);
  Bytes head(kHeadLength, 0);
  std::memcpy(head.data(), bytes.data(), std::min(bytes.size(), kHeadLength));
  const uintptr_t headAddress = reinterpret_cast<uintptr_t>(head.data());
  const bool tobekTakes = tobek_.Find<IsSupportedFn>("IsSupported")(path.c_str(), headAddress) == 1;
  const bool meranTakes = meran_.Find<IsSupportedFn>("IsSupported")(path.c_str(), headAddress) == 1;
  Answer answer;
  std::vector<Entry> found;
  if (tobekTakes || (built.pack && meranTakes)) {
    answer.kind = "pack";
    HLOCAL list = nullptr;
    if (tobek_.Find<GetArchiveInfoFn>("GetArchiveInfo")(path.c_str(), 0, kFileInput, &list) == Ok) {
      const Bytes records = tobek_.Take(list);
      for (size_t at = 0; at + sizeof(fileInfo) <= records.size(); at += sizeof(fileInfo)) {
        fileInfo record;
        std::memcpy(&record, records.data() + at, sizeof record);
        Entry entry;
        entry.name = record.filename;
        entry.position = static_cast<uint32_t>(record.position);  // positions in KVR data are 32-bit
        entry.length = static_cast<uint32_t>(record.compsize);
        found.push_back(entry);
      }
    }
  } else if (meranTakes) {
    answer.kind = "picture";
    Entry entry;
    entry.name = name;
    entry.length = built.pictureLength;
    found.push_back(entry);
  }
  answer.listed = found.size();
  if (built.countOnly) return answer;
  // A picture file shorter than the probe goes to Meran as a block: its bytes, then zeros.
  Bytes padded;
  const bool asBlock = answer.kind == "picture" && bytes.size() < kHeaderProbe;
  if (asBlock) {
    padded = bytes;
    padded.resize(kHeaderProbe, 0);
  }
  const char* buf = asBlock ? reinterpret_cast<const char*>(padded.data()) : path.c_str();
  const uint32_t flag = asBlock ? kMemoryInput : kFileInput;
  for (size_t k = 0; k < found.size(); ++k) {
    Entry& entry = found[k];
    if (k >= built.variants.size()) throw std::runtime_error(path + ": more entries than images built");
    entry.variant = fixtures::VariantName(built.variants[k]);
    const LongPtr len = asBlock ? static_cast<LongPtr>(kHeaderProbe) : static_cast<LongPtr>(entry.position);
    PictureInfo info;
    if (meran_.Find<GetPictureInfoFn>("GetPictureInfo")(buf, len, flag, &info) != Ok) {
      if (answer.kind == "picture") break;  // a picture that cannot be read: no entry
      throw std::runtime_error(path + ": a listed entry without picture info");
    }
    entry.width = info.width;
    entry.height = info.height;
    entry.depth = info.colorDepth;
    HLOCAL infoBlock = nullptr, bitsBlock = nullptr;
    if (meran_.Find<GetPictureFn>("GetPicture")(buf, len, flag, &infoBlock, &bitsBlock, nullptr, 0) != Ok) {
      throw std::runtime_error(path + ": an entry with picture info that does not decode");
    }
    const Bytes infoBytes = meran_.Take(infoBlock);
    entry.indexOffset = answer.indexes.size();
    const Bytes rgba = BitmapToRgba(infoBytes, meran_.Take(bitsBlock), &answer.indexes);
    entry.palette = PaletteOf(infoBytes, bytes, entry.position, built.variants[k]);
    entry.rgbaOffset = answer.rgba.size();
    answer.rgba.insert(answer.rgba.end(), rgba.begin(), rgba.end());
    answer.entries.push_back(entry);
  }
  return answer;
}

}  // namespace web_fixtures
