#include "picture_source.h"

#include "plugin_abi.h"

int32_t RecognizeMemoryPicture(const uint8_t* buf, uint32_t length, ImageHeaderInfo* info) {
  if (length < kHeaderProbeBytes) return NoImage;
  if (!RecognizeImageHeader(buf, length, info)) return NoImage;
  return Ok;
}

int32_t OpenFilePicture(const HostPath& name, int32_t offset, PlatformFile* file,
                        ImageHeaderInfo* info) {
  const PlatformFile opened = PlatformOpenRead(name, true);
  if (opened == kInvalidFile) return FileError;
  uint32_t size = 0;
  uint8_t header[kHeaderProbeBytes];
  uint32_t got = 0;
  if (!PlatformFileSize(opened, &size) || !PlatformSeek(opened, offset) ||
      !PlatformRead(opened, header, kHeaderProbeBytes, &got) || got != kHeaderProbeBytes) {
    PlatformClose(opened);
    return FileError;
  }
  // The image is measured against the whole file, not the bytes after `offset`; a picture that
  // does not fit after its offset is caught when its data is read.
  if (!RecognizeImageHeader(header, size, info)) {
    PlatformClose(opened);
    return NoImage;
  }
  *file = opened;
  return Ok;
}
