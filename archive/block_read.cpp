/*
 * Turns a platform file into exact, all-or-nothing block reads and builds the pack readers on
 * them. Every read ends in ReadBlockAt, which checks, seeks and reads on one handle; reading by
 * name opens and closes a file around it. The probe and window readers fit it to callback
 * signatures, taking the file or its name through the context pointer. WalkFilePack needs the size
 * beforehand, which OpenPackFile delivers with the handle.
 */
#include "block_read.h"

#include "kvr_picture.h"

Reason ReadBlockAt(PlatformFile file, int32_t offset, uint32_t count, void* buffer,
                   uint32_t* bytesRead, uint32_t* fileSize) {
  if (count == 0 || buffer == nullptr) return Reason::BadArgument;
  uint32_t size = 0;
  if (!PlatformFileSize(file, &size) || size < kHeaderProbeBytes) return Reason::ReadFailed;
  if (!PlatformSeek(file, offset)) return Reason::ReadFailed;
  // Only the whole size is compared: in a 100-byte file, 40 bytes at offset 80 pass here, and the
  // 20 that exist fail below.
  if (size < count) return Reason::ReadFailed;
  uint32_t got = 0;
  if (!PlatformRead(file, buffer, count, &got)) return Reason::ReadFailed;
  if (got < count) return Reason::ReadFailed;
  if (bytesRead != nullptr) *bytesRead = got;
  if (fileSize != nullptr) *fileSize = size;
  return Reason::Done;
}

Reason ReadFileBlockAt(const HostPath& fileName, int32_t offset, uint32_t count, void* buffer,
                       uint32_t* bytesRead, uint32_t* fileSize) {
  if (count == 0 || buffer == nullptr) return Reason::BadArgument;
  const PlatformFile file = PlatformOpenRead(fileName, false);
  if (file == kInvalidFile) return Reason::ReadFailed;
  // The result is held so that the handle is closed after a failure too.
  const Reason why = ReadBlockAt(file, offset, count, buffer, bytesRead, fileSize);
  PlatformClose(file);
  return why;
}

Reason ReadProbeThroughHandle(void* context, uint32_t position, uint32_t count, uint8_t* buffer,
                              uint32_t* fileSize) {
  return ReadBlockAt(*static_cast<const PlatformFile*>(context), static_cast<int32_t>(position),
                     count, buffer, nullptr, fileSize);
}

Reason ReadProbeByName(void* context, uint32_t position, uint32_t count, uint8_t* buffer,
                       uint32_t* fileSize) {
  return ReadFileBlockAt(*static_cast<const HostPath*>(context), static_cast<int32_t>(position),
                         count, buffer, nullptr, fileSize);
}

namespace {

Reason ReadFileWindow(void* context, uint32_t position, uint32_t count, uint8_t* buffer) {
  // Seek offsets are signed 32-bit: a position of 2^31 or more becomes a negative offset, which
  // the positioning refuses, so such a window is a failed read.
  return ReadBlockAt(*static_cast<PlatformFile*>(context), static_cast<int32_t>(position), count,
                     buffer, nullptr, nullptr);
}

}  // namespace

Reason WalkFilePack(PlatformFile file, uint32_t fileSize, uint32_t start, PackAction action,
                    void* actionContext) {
  // The reader gets the handle by address, so this copy must last for the whole walk, which ends
  // before the function returns.
  PlatformFile handle = file;
  return WalkPack(ReaderPackInput(fileSize, ReadFileWindow, &handle), start, action,
                  actionContext);
}

Reason OpenPackFile(const HostPath& name, PlatformFile* file, uint32_t* fileSize) {
  const PlatformFile opened = PlatformOpenRead(name, false);
  if (opened == kInvalidFile) return Reason::ReadFailed;
  uint32_t size = 0;
  if (!PlatformFileSize(opened, &size)) {
    // On failure the caller never receives this handle, so it has to be closed here.
    PlatformClose(opened);
    return Reason::ReadFailed;
  }
  *file = opened;
  *fileSize = size;
  return Reason::Done;
}
