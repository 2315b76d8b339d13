#include "pack_layout.h"

#include "kvr_picture.h"

namespace {

constexpr uint32_t kWindow = static_cast<uint32_t>(kLaterWindow);

// The walk's padding after a last picture of `lastLength` bytes.
uint32_t WalkPadding(uint32_t lastLength) {
  if (lastLength >= kWindow) return 0;
  if (lastLength > kHeaderProbeBytes) return kWindow - lastLength;
  return kWindow;
}

}  // namespace

uint32_t PackTailPadding(uint32_t count, uint64_t length, uint32_t firstLength, uint32_t lastLength) {
  uint64_t tail = WalkPadding(lastLength);
  const uint64_t probed = uint64_t{firstLength} + kDetectionRead;
  if (count >= 2 && length + tail < probed) tail = probed - length;
  if (tail >= kHeaderProbeBytes && tail < kWindow) tail = kWindow;  // a window that could not be read
  return static_cast<uint32_t>(tail);
}
