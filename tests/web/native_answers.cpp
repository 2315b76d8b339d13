#include "native_answers.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "kvr.h"
#include "plugin_abi.h"

namespace web_fixtures {

namespace {

using fixtures::Bytes;
using fixtures::Variant;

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

// The export `name` of `library`; throws when there is none.
template <typename F>
F Export(const dlopen_host::Library& library, const char* name) {
  const F found = library.Find<F>(name);
  if (found == nullptr) throw std::runtime_error(std::string("no export ") + name);
  return found;
}

}  // namespace

NativePlugins::NativePlugins(const char* tobekPath, const char* meranPath) : tobek_(tobekPath), meran_(meranPath) {
  if (tobek_.handle() == nullptr) throw std::runtime_error(std::string("cannot load ") + tobekPath);
  if (meran_.handle() == nullptr) throw std::runtime_error(std::string("cannot load ") + meranPath);
}

Answer NativePlugins::Inspect(const std::string& path, const std::string& name, const Built& built) const {
  const Bytes bytes = fixtures::ReadFileBytes(path);
  kvr_probe_result probed;
  if (kvr_probe_file(path.c_str(), &probed) != KVR_OK) throw std::runtime_error(path + ": libkvr cannot probe it");
  Answer answer;
  std::vector<Entry> found;
  if (probed.kind == KVR_KIND_PACK) {
    answer.kind = "pack";
    HLOCAL list = nullptr;
    if (Export<GetArchiveInfoFn>(tobek_, "GetArchiveInfo")(path.c_str(), 0, kFileInput, &list) == Ok) {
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
  } else if (probed.kind == KVR_KIND_PICTURE) {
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
    if (Export<GetPictureInfoFn>(meran_, "GetPictureInfo")(buf, len, flag, &info) != Ok) {
      if (answer.kind == "picture") break;  // a picture that cannot be read: no entry
      throw std::runtime_error(path + ": a listed entry without picture info");
    }
    entry.width = info.width;
    entry.height = info.height;
    entry.depth = info.colorDepth;
    HLOCAL infoBlock = nullptr, bitsBlock = nullptr;
    if (Export<GetPictureFn>(meran_, "GetPicture")(buf, len, flag, &infoBlock, &bitsBlock, nullptr, 0) != Ok) {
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
