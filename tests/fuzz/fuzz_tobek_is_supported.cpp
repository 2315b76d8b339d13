// Tobek's IsSupported with a head buffer of exactly 1822 bytes (the fuzzed bytes, cut or padded
// with zeros) and the far look reading a file that holds the fuzzed bytes, and with the host's
// handle on that same file.
//
// Each answer is held against a model written here from the detection rules, in the plainest
// terms: which positions are tested, with which available length, and when the file is read.
// The head buffer is a heap block of exactly 1822 bytes, so a read past it is caught; the host's
// handle must still be open after the call, and nothing else may be.
#include "fuzz_support.h"
#include "kvr_picture.h"
#include "tobek_exports.h"

namespace {

constexpr size_t kHeadBytes = 1822;
constexpr uint32_t kProbe = 256;
constexpr uint64_t kFarLookLimit = 1792;

struct Bytes {
  const uint8_t* data;
  size_t size;
};

uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// 256 bytes can be read at `position` of the file: it is at least 256 bytes long, the position
// is a valid (non-negative 32-bit) offset, and 256 bytes follow it.
bool CanRead256(const Bytes& file, uint64_t position) {
  return file.size >= kProbe && position < 0x80000000u && position + kProbe <= file.size;
}

// An accepted header at `position` of the file, with the available length given, and its length.
bool HeaderAt(const Bytes& file, uint64_t position, uint32_t available, uint32_t* length) {
  ImageHeaderInfo info;
  if (!RecognizeImageHeader(file.data + position, available, &info)) return false;
  *length = info.totalLength;
  return true;
}

// Handle mode: a first image that fits (at 0, or where the leading word points) and a second
// image right after it that fits, every position read as 256 bytes.
int32_t ModelHandle(const Bytes& file) {
  if (!CanRead256(file, 0)) return 0;
  const uint32_t size = static_cast<uint32_t>(file.size);
  uint64_t first = 0;
  uint32_t length = 0;
  if (!HeaderAt(file, 0, size, &length)) {
    first = Be32(file.data);
    if (first + 16 > size || !CanRead256(file, first)) return 0;
    if (!HeaderAt(file, first, static_cast<uint32_t>(size - first), &length)) return 0;
  }
  const uint64_t next = first + length;
  if (next + 16 > size || !CanRead256(file, next)) return 0;
  return HeaderAt(file, next, static_cast<uint32_t>(size - next), &length) ? 1 : 0;
}

// The first of the offsets `from`, `from` + 4, ... below `from` + `window` - 16 of `bytes` where a
// header is accepted with `available`; -1 for none.
int64_t FirstHeader(const uint8_t* bytes, uint64_t from, uint32_t window, uint32_t available,
                    uint32_t* length) {
  for (uint64_t offset = 0; offset + 16 < window; offset += 4) {
    ImageHeaderInfo info;
    if (RecognizeImageHeader(bytes + from + offset, available, &info)) {
      *length = info.totalLength;
      return static_cast<int64_t>(offset);
    }
  }
  return -1;
}

// Buffer mode: a header off the start at once, else the eight positions from B looked at in the
// head (B at most 1792, no length test) or in the file (measured from B to the end of the file).
// `farLook` tells whether the file must be read.
int32_t ModelBuffer(const uint8_t* head, const Bytes& file, bool* farLook) {
  *farLook = false;
  uint32_t length = 0;
  const int64_t found = FirstHeader(head, 0, kProbe, 0, &length);
  if (found >= 4) return 1;
  const uint64_t next = found == 0 ? length : Be32(head);
  if (next <= kFarLookLimit) {
    return FirstHeader(head, next, 32, 0, &length) >= 0 || FirstHeader(head, next + 2, 32, 0, &length) >= 0;
  }
  *farLook = true;
  if (!CanRead256(file, next)) return 0;
  const uint32_t available = static_cast<uint32_t>(file.size - next);
  return FirstHeader(file.data, next, 32, available, &length) >= 0 ||
         FirstHeader(file.data, next + 2, 32, available, &length) >= 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PortableResetCalls();
  const std::string path = fuzz::WriteInputFile(data, size, 0);
  const Bytes file{data, size};

  // The head as a host hands it over: the file's first bytes, zeros after its end.
  std::unique_ptr<uint8_t[]> headBlock(new uint8_t[kHeadBytes]);
  std::memset(headBlock.get(), 0, kHeadBytes);
  std::memcpy(headBlock.get(), data, size < kHeadBytes ? size : kHeadBytes);
  // The model reads the head from a copy that is long enough for every position it may name; the
  // plug-in reads the exact block.
  std::unique_ptr<uint8_t[]> modelHead(new uint8_t[kHeadBytes + 64]);
  std::memset(modelHead.get(), 0, kHeadBytes + 64);
  std::memcpy(modelHead.get(), headBlock.get(), kHeadBytes);

  bool farLook = false;
  const int32_t wantFromHead = ModelBuffer(modelHead.get(), file, &farLook);
  const int32_t fromHead = IsSupported(path.c_str(), reinterpret_cast<uintptr_t>(headBlock.get()));
  FUZZ_CHECK(fromHead == wantFromHead);
  // Only the far look touches the platform: one open, one read of 256 bytes, one close.
  if (!farLook) FUZZ_CHECK(PortableCallCount() == 0);
  if (farLook) FUZZ_CHECK(PortableCallCount() >= 1 && PortableCallOp(0) == PlatformOp::OpenRead);
  fuzz::CheckNothingHeld(0);

  PortableResetCalls();
  const PlatformFile host = PlatformOpenRead(NarrowPath(path.c_str()), false);
  FUZZ_CHECK(host != kInvalidFile);
  const int32_t fromHandle = IsSupported(path.c_str(), reinterpret_cast<uintptr_t>(host));
  FUZZ_CHECK(fromHandle == ModelHandle(file));
  FUZZ_CHECK(PortableOpenFiles() == 1);  // the host's handle stays open
  uint32_t reads = 0;
  for (uint32_t i = 0; i < PortableCallCount(); ++i) {
    FUZZ_CHECK(PortableCallOp(i) != PlatformOp::Close);
    if (PortableCallOp(i) == PlatformOp::Read) ++reads;
  }
  FUZZ_CHECK(reads <= 3);
  PlatformClose(host);
  fuzz::CheckNothingHeld(0);
  return 0;
}
