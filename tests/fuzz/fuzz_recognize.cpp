// RecognizeImageHeader on exactly 16 bytes with a fuzzed `available`: whatever it accepts must
// be self-consistent, and it must read nothing past the 16th byte.
#include "fuzz_support.h"
#include "kvr_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Four bytes supply the available length and the next 16 the header; anything after them is
  // ignored.
  if (size < 4 + 16) return 0;
  const uint32_t available = ReadBe32(data);
  fuzz::ExactCopy header(data + 4, 16);
  ImageHeaderInfo info;
  std::memset(&info, 0xA5, sizeof info);
  ImageHeaderInfo untouched = info;
  const int accepted = RecognizeImageHeader(header.data(), available, &info);
  FUZZ_CHECK(accepted == 0 || accepted == 1);
  // The answer must not depend on whether the caller wants the details.
  FUZZ_CHECK(RecognizeImageHeader(header.data(), available, nullptr) == accepted);
  if (!accepted) {
    FUZZ_CHECK(std::memcmp(&info, &untouched, sizeof info) == 0);
    return 0;
  }
  FUZZ_CHECK(info.width >= 1 && info.width <= 2048 && info.height >= 1 && info.height <= 2048);
  FUZZ_CHECK(info.headerLength == (header.data()[0] == 0 ? 16u : 6u));
  const uint64_t pixels = uint64_t(info.width) * uint64_t(info.height);
  uint64_t pixelBytes = 0;
  // The pixel size is worked out again from the geometry, apart from the recognizer's own sum.
  // Four-bit pixels round down, so 3x3 takes 4 bytes; depth 24 stores two bytes a pixel and occurs
  // only with the short header.
  switch (info.bitDepth) {
    case 4: pixelBytes = pixels / 2; FUZZ_CHECK(info.paletteLength == 32); break;
    case 8: pixelBytes = pixels; FUZZ_CHECK(info.paletteLength == 512); break;
    case 24: pixelBytes = 2 * pixels; FUZZ_CHECK(info.paletteLength == 0 && info.headerLength == 6); break;
    default: FUZZ_CHECK(false);
  }
  FUZZ_CHECK(info.totalLength == info.headerLength + info.paletteLength + pixelBytes);
  FUZZ_CHECK(available == 0 || info.totalLength <= available);
  // The length test is the only thing `available` changes.
  FUZZ_CHECK(RecognizeImageHeader(header.data(), 0, nullptr) == 1);
  FUZZ_CHECK(RecognizeImageHeader(header.data(), info.totalLength, nullptr) == 1);
  // One byte too few must be refused. The exception is there because a length of 1 would pass 0,
  // which means no length test.
  FUZZ_CHECK(RecognizeImageHeader(header.data(), info.totalLength - 1, nullptr) == (info.totalLength == 1 ? 1 : 0));
  return 0;
}
