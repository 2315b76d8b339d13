#include "block_read.h"

#include "kvr_header.h"
#include "plugin_abi.h"

int32_t ReadBlockAt(PlatformFile file, int32_t offset, uint32_t count, void* buffer,
                    uint32_t* bytesRead, uint32_t* fileSize) {
  if (count == 0 || buffer == nullptr) return BadArgument;
  uint32_t size = 0;
  if (!PlatformFileSize(file, &size) || size < kHeaderProbeBytes) return FileError;
  if (!PlatformSeek(file, offset)) return FileError;
  if (size < count) return FileError;
  uint32_t got = 0;
  if (!PlatformRead(file, buffer, count, &got)) return FileError;
  if (got < count) return FileError;
  if (bytesRead != nullptr) *bytesRead = got;
  if (fileSize != nullptr) *fileSize = size;
  return Ok;
}

int32_t ReadFileBlockAt(const HostPath& fileName, int32_t offset, uint32_t count, void* buffer,
                        uint32_t* bytesRead, uint32_t* fileSize) {
  if (count == 0 || buffer == nullptr) return BadArgument;
  const PlatformFile file = PlatformOpenRead(fileName, false);
  if (file == kInvalidFile) return FileError;
  const int32_t rc = ReadBlockAt(file, offset, count, buffer, bytesRead, fileSize);
  PlatformClose(file);
  return rc;
}

namespace {

int32_t ReadFileWindow(void* context, uint32_t position, uint32_t count, uint8_t* buffer) {
  // Seek offsets are signed 32-bit: a position of 2^31 or more becomes a negative offset, which
  // the positioning refuses, so such a window is a failed read.
  return ReadBlockAt(*static_cast<PlatformFile*>(context), static_cast<int32_t>(position), count,
                     buffer, nullptr, nullptr);
}

}  // namespace

int32_t WalkFilePack(PlatformFile file, uint32_t fileSize, uint32_t start, PackAction action,
                     void* actionContext) {
  PlatformFile handle = file;
  return WalkPack(ReaderPackInput(fileSize, ReadFileWindow, &handle), start, action,
                  actionContext);
}

int32_t OpenPackFile(const HostPath& name, PlatformFile* file, uint32_t* fileSize) {
  const PlatformFile opened = PlatformOpenRead(name, false);
  if (opened == kInvalidFile) return FileError;
  uint32_t size = 0;
  if (!PlatformFileSize(opened, &size)) {
    PlatformClose(opened);
    return FileError;
  }
  *file = opened;
  *fileSize = size;
  return Ok;
}
