// Tobek's GetFile, memory to memory and file to memory, at and near the images of the fuzzed
// bytes.
//
// Input layout: byte 0 chooses the position: its low 4 bits an entry k of the pack (found by the
// walk), its high 4 bits, as a signed number, a shift j from -8 to 7 bytes from that entry's
// position (from k * 64 when the pack has no entry k); the rest is the pack, held as a file and
// as a heap block of exactly its length.
//
// GetFile does not walk: at any position its answer follows from the header there alone, so each
// call is held to that. Memory input: a block under 160 bytes is 3, a header the recognizer
// refuses with the block's length available is 6, else the host gets a block of exactly the
// image's bytes. File input: fewer than 16 bytes at the position (or a negative one) is 6, a header
// refused with the bytes to the end of the file available is 6, else the image's bytes. On
// failure the host's variable is untouched; after every call nothing is open or alive but the
// block handed over.
#include <vector>

#include "fuzz_support.h"
#include "kvr_picture.h"
#include "pack_scan.h"
#include "tobek_exports.h"

namespace {

using host_blocks::kFileToMemory;
using host_blocks::kMemoryToMemory;

const HLOCAL kMarker = reinterpret_cast<HLOCAL>(static_cast<uintptr_t>(0x5A5A5A5A));

struct Found {
  uint32_t wanted;
  uint32_t index;
  bool found;
  PackEntry entry;
};

WalkStep FindEntry(void* context, const PackEntry& entry, uint32_t index) {
  Found& f = *static_cast<Found*>(context);
  if (index != f.wanted) return WalkStep::GoOn;
  f.found = true;
  f.entry = entry;
  return WalkStep::Stop;
}

// The image GetFile must deliver from `bytes` (`available` of them from the position on), or
// false when the header there is refused. `bytes` has 16 readable bytes.
bool ImageAt(const uint8_t* bytes, uint32_t available, uint32_t* length) {
  ImageHeaderInfo info;
  if (!RecognizeImageHeader(bytes, available, &info)) return false;
  *length = info.totalLength;
  return true;
}

// Calls GetFile and checks the result against `expected`, and the delivered bytes against
// `want` (its first `length` bytes) on 0.
void Extract(const char* src, int32_t len, uint32_t flag, int32_t expected, const uint8_t* want, uint32_t length) {
  HLOCAL out = kMarker;
  const int32_t rc = GetFile(src, len, reinterpret_cast<char*>(&out), flag, nullptr, 0);
  FUZZ_CHECK(rc == expected);
  if (rc != Ok) {
    FUZZ_CHECK(out == kMarker);
    fuzz::CheckNothingHeld(0);
    return;
  }
  fuzz::CheckNothingHeld(1);
  FUZZ_CHECK(fuzz::TakeBlock(out) == std::string(reinterpret_cast<const char*>(want), length));
  fuzz::CheckNothingHeld(0);
}

// Memory input: the block of the bytes from `from` to the end, as a host hands an entry over.
void FromMemory(const fuzz::ExactCopy& pack, size_t from) {
  fuzz::ExactCopy block(pack.data() + from, pack.size() - from);
  uint32_t length = 0;
  int32_t expected = NoImage;
  if (block.length() >= 160) expected = ImageAt(block.data(), static_cast<uint32_t>(block.size()), &length) ? Ok : FileError;
  Extract(block.address(), block.length(), kMemoryToMemory, expected, block.data(), length);
  FUZZ_CHECK(std::memcmp(block.data(), pack.data() + from, block.size()) == 0);  // the host's block stays
}

// File input at `position` of the file holding `pack`.
void FromFile(const std::string& path, const fuzz::ExactCopy& pack, int64_t position) {
  uint32_t length = 0;
  int32_t expected = FileError;
  const bool readable = position >= 0 && static_cast<uint64_t>(position) + 16 <= pack.size();
  if (readable) {
    const uint8_t* at = pack.data() + position;
    if (ImageAt(at, static_cast<uint32_t>(pack.size() - static_cast<uint64_t>(position)), &length)) expected = Ok;
  }
  Extract(path.c_str(), static_cast<int32_t>(position), kFileToMemory, expected,
          readable ? pack.data() + position : nullptr, length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint32_t k = data[0] & 0x0F;
  const int32_t shift = static_cast<int8_t>(data[0]) >> 4;  // -8 to 7
  fuzz::ExactCopy pack(data + 1, size - 1);
  PortableResetCalls();

  Found found{k, 0, false, PackEntry{0, 0, ImageHeaderInfo{}}};
  WalkPack(MemoryPackInput(pack.data(), static_cast<uint32_t>(pack.size())), 0, FindEntry, &found);
  const int64_t position = int64_t{found.found ? found.entry.position : k * 64} + shift;

  // The whole block, and the block from the chosen position on.
  FromMemory(pack, 0);
  if (position > 0 && static_cast<uint64_t>(position) <= pack.size()) FromMemory(pack, static_cast<size_t>(position));

  const std::string path = fuzz::WriteInputFile(pack.data(), pack.size(), 0);
  FromFile(path, pack, position);
  if (position != 0) FromFile(path, pack, 0);
  return 0;
}
