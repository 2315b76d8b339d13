#include "pack_detection.h"

#include "kvr_picture.h"
#include "pack_scan.h"

int RecognizePackThroughReads(ProbeReader read, void* context) {
  uint8_t buffer[kDetectionRead];
  uint32_t size = 0;
  if (read(context, 0, kDetectionRead, buffer, &size) != Reason::Done) return 0;
  ImageHeaderInfo info;
  uint64_t first = 0;
  if (!RecognizeImageHeader(buffer, size, &info)) {
    first = ReadBe32(buffer);  // the leading offset word
    if (first + kHeaderProbeBytes > size) return 0;
    if (read(context, static_cast<uint32_t>(first), kDetectionRead, buffer, &size) != Reason::Done) return 0;
    if (!RecognizeImageHeader(buffer, static_cast<uint32_t>(size - first), &info)) return 0;
  }
  const uint64_t next = first + info.totalLength;
  if (next + kHeaderProbeBytes > size) return 0;
  if (read(context, static_cast<uint32_t>(next), kDetectionRead, buffer, &size) != Reason::Done) return 0;
  return RecognizeImageHeader(buffer, static_cast<uint32_t>(size - next), nullptr);
}

int RecognizePackHead(const uint8_t* head, ProbeReader farRead, void* context) {
  ImageHeaderInfo header;
  const int32_t found = ScanForImage(head, 0, &header, kFirstWindow);
  // A header off the start, with none at it, is taken as a pack that leads with padding.
  if (found >= 4) return 1;
  // Where the next image must lie: after the image at 0, or where the offset word points.
  const uint32_t next = found == 0 ? header.totalLength : ReadBe32(head);
  if (next <= kFarLookLimit) {
    if (ScanForImage(head + next, 0, &header, kLaterWindow) >= 0) return 1;
    return ScanForImage(head + next + kDetectionShift, 0, &header, kLaterWindow) >= 0 ? 1 : 0;
  }
  // The far look: the position lies beyond the head, so the file is read there.
  uint8_t buffer[kDetectionRead];
  uint32_t size = 0;
  if (farRead(context, next, kDetectionRead, buffer, &size) != Reason::Done) return 0;
  if (uint64_t{next} + kHeaderProbeBytes > size) return 0;
  // Both scans measure their images from `next`, not from the position each one tests.
  const uint32_t available = size - next;
  if (ScanForImage(buffer, available, &header, kLaterWindow) >= 0) return 1;
  return ScanForImage(buffer + kDetectionShift, available, &header, kLaterWindow) >= 0 ? 1 : 0;
}
