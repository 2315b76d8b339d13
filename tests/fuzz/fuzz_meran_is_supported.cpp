// Meran's IsSupported with a head buffer of exactly 16 bytes and with a handle on a file that
// holds the same bytes: the buffer answers on the header alone, the handle also on the length.
#include "fuzz_support.h"
#include "kvr_picture.h"
#include "meran_exports.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PortableResetCalls();
  if (size >= 16) {
    fuzz::ExactCopy head(data, 16);
    const int32_t fromBuffer = IsSupported("fuzz.kvr", reinterpret_cast<uintptr_t>(head.data()));
    FUZZ_CHECK(fromBuffer == RecognizeImageHeader(head.data(), 0, nullptr));
    FUZZ_CHECK(PortableCallCount() == 0);
  }
  const std::string path = fuzz::WriteInputFile(data, size, 0);
  const PlatformFile host = PlatformOpenRead(NarrowPath(path.c_str()), false);
  FUZZ_CHECK(host != kInvalidFile);
  const int32_t fromHandle = IsSupported(path.c_str(), reinterpret_cast<uintptr_t>(host));
  const int32_t want = size >= 16 ? RecognizeImageHeader(data, static_cast<uint32_t>(size), nullptr) : 0;
  // A zero-length file has no header to read; every other size is the available length.
  FUZZ_CHECK(fromHandle == want);
  FUZZ_CHECK(PortableOpenFiles() == 1);  // the host's handle stays open
  PlatformClose(host);
  fuzz::CheckNothingHeld(0);
  return 0;
}
