// IsSupported: does a file look like a KVR pack? A probe of a few positions, not a walk.
//
// Through the host's handle we can measure every image against the file, so we test exact
// positions: a first image (at 0, or where the leading offset word points) and a second one right
// after it, each with 256 bytes read at its start. From the head of the file we only have the
// bytes the host read for us, so we search small windows and mostly leave lengths untested,
// opening the file by name only when the next image lies beyond the head.
#include "block_read.h"
#include "kvr_header.h"
#include "pack_scan.h"
#include "platform.h"
#include "tobek_exports.h"

namespace {

constexpr uint32_t kProbeRead = 256;       // every read of the file
constexpr uint32_t kFarLookLimit = 1792;   // the largest position still searched in the head
constexpr uint32_t kSecondScanShift = 2;   // the second scan at a position covers the odd pairs

// Handle mode. The reads move the host's file position and leave it where the last one did.
int32_t IsPackThroughHandle(PlatformFile file) {
  uint8_t buffer[kProbeRead];
  uint32_t size = 0;
  if (ReadBlockAt(file, 0, kProbeRead, buffer, nullptr, &size) != Ok) return 0;
  ImageHeaderInfo info;
  uint64_t first = 0;
  if (!RecognizeImageHeader(buffer, size, &info)) {
    first = ReadBe32(buffer);  // the leading offset word
    if (first + kHeaderProbeBytes > size) return 0;
    // A word of 2^31 or more is a negative offset here, which the read refuses.
    if (ReadBlockAt(file, static_cast<int32_t>(first), kProbeRead, buffer, nullptr, &size) != Ok) {
      return 0;
    }
    if (!RecognizeImageHeader(buffer, static_cast<uint32_t>(size - first), &info)) return 0;
  }
  const uint64_t next = first + info.totalLength;
  if (next + kHeaderProbeBytes > size) return 0;
  if (ReadBlockAt(file, static_cast<int32_t>(next), kProbeRead, buffer, nullptr, &size) != Ok) {
    return 0;
  }
  return RecognizeImageHeader(buffer, static_cast<uint32_t>(size - next), nullptr);
}

// Buffer mode. The head is read no further than byte 1792 + 14 + 15: the last header test of the
// shifted scan at the far look limit.
int32_t IsPackFromHead(const HostPath& name, const uint8_t* head) {
  uint32_t length = 0;
  const int32_t found = ScanForImage(head, 0, &length, kFirstWindow);
  // A header off the start, with none at it, is taken as a pack that leads with padding.
  if (found >= 4) return 1;
  // Where the next image must lie: after the image at 0, or where the offset word points.
  const uint32_t next = found == 0 ? length : ReadBe32(head);
  if (next <= kFarLookLimit) {
    if (ScanForImage(head + next, 0, &length, kLaterWindow) >= 0) return 1;
    return ScanForImage(head + next + kSecondScanShift, 0, &length, kLaterWindow) >= 0 ? 1 : 0;
  }
  // The far look: the position lies beyond the head, so the file is read there by its name.
  uint8_t buffer[kProbeRead];
  uint32_t size = 0;
  if (ReadFileBlockAt(name, static_cast<int32_t>(next), kProbeRead, buffer, nullptr, &size) != Ok) {
    return 0;
  }
  if (uint64_t{next} + kHeaderProbeBytes > size) return 0;
  // Both scans measure their images from `next`, not from the position each one tests.
  const uint32_t available = size - next;
  if (ScanForImage(buffer, available, &length, kLaterWindow) >= 0) return 1;
  return ScanForImage(buffer + kSecondScanShift, available, &length, kLaterWindow) >= 0 ? 1 : 0;
}

int32_t IsPack(const HostPath& name, uintptr_t dw) {
  if (IsHandleArgument(dw)) return IsPackThroughHandle(reinterpret_cast<PlatformFile>(dw));
  return IsPackFromHead(name, reinterpret_cast<const uint8_t*>(dw));
}

}  // namespace

extern "C" int32_t PLUGIN_CALL IsSupported(const char* name, uintptr_t dw) {
  return IsPack(NarrowPath(name), dw);
}

extern "C" int32_t PLUGIN_CALL IsSupportedW(const WideChar* name, uintptr_t dw) {
  return IsPack(WidePath(name), dw);
}
