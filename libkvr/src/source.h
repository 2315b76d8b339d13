// The bytes libkvr reads: a caller's memory, or a file read by position, so that an open pack
// can be read from several threads at once. A source is at most 4 GiB - 1 bytes: positions in
// KVR data are 32-bit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kvr.h"
#include "pack_detection.h"
#include "pack_scan.h"

namespace libkvr {

class Source {
 public:
  Source() = default;
  ~Source();
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  // The caller's `size` bytes at `data`, read in place. KVR_ETOOLARGE for 4 GiB or more.
  kvr_error OpenMemory(const void* data, size_t size);

  // The regular file at `path`, opened for reading until the source goes. A path that names
  // something else is KVR_ENOTFILE, and is not waited on (a pipe with no writer, say).
  kvr_error OpenFile(const char* path);

  uint32_t size() const { return size_; }
  bool IsMemory() const { return fd_ < 0; }
  // The bytes, for a source in memory.
  const uint8_t* memory() const { return memory_; }

  // Reads exactly `count` bytes at `position`: Done, or ReadFailed for bytes past the end or a
  // read that fails or comes up short.
  Reason Read(uint32_t position, uint32_t count, uint8_t* buffer) const;

  // The walk's input over this source.
  PackInput AsPackInput() const;

  // The pack probe's reader (pack_detection.h) over a Source given as the context.
  static Reason ReadForProbe(void* context, uint32_t position, uint32_t count, uint8_t* buffer,
                             uint32_t* fileSize);

 private:
  static Reason ReadWindow(void* context, uint32_t position, uint32_t count, uint8_t* buffer);
  const uint8_t* memory_ = nullptr;
  int fd_ = -1;
  uint32_t size_ = 0;
};

}  // namespace libkvr
