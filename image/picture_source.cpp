#include "picture_source.h"

Reason RecognizeMemoryPicture(const uint8_t* buf, uint32_t length, ImageHeaderInfo* info) {
  if (length < kHeaderProbeBytes) return Reason::TooShort;
  if (!RecognizeImageHeader(buf, length, info)) return Reason::NotAPicture;
  return Reason::Done;
}

Reason OpenFilePicture(const HostPath& name, int32_t offset, PlatformFile* file,
                       ImageHeaderInfo* info) {
  const PlatformFile opened = PlatformOpenRead(name, true);
  if (opened == kInvalidFile) return Reason::ReadFailed;
  uint32_t size = 0;
  uint8_t header[kHeaderProbeBytes];
  uint32_t got = 0;
  if (!PlatformFileSize(opened, &size) || !PlatformSeek(opened, offset) ||
      !PlatformRead(opened, header, kHeaderProbeBytes, &got) || got != kHeaderProbeBytes) {
    PlatformClose(opened);
    return Reason::ReadFailed;
  }
  // The image is measured against the whole file, not the bytes after `offset`; a picture that
  // does not fit after its offset is caught when its data is read.
  if (!RecognizeImageHeader(header, size, info)) {
    PlatformClose(opened);
    return Reason::NotAPicture;
  }
  *file = opened;
  return Reason::Done;
}
