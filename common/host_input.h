// What an export makes of its `buf` (or `src`) and `len`: by the input kind of the flag word,
// either a file named by the host and the offset in it at which the data begins, or a memory
// block of the host's and its length. `len` is as wide as a pointer; the logic below works on
// 32-bit positions and lengths, so it is checked and narrowed here, once for every export.
#pragma once

#include <cstdint>

#include "host_path.h"
#include "plugin_abi.h"

struct HostInput {
  bool memory;
  HostPath path;          // file input: the file's name, in the export's width
  int32_t offset;         // file input: where the data begins, for a signed 32-bit seek
  const uint8_t* bytes;   // memory input: the host's block
  uint32_t length;        // memory input: its length; 0 for a block we cannot reach
};

// A file offset as the 32-bit seek takes it. A 32-bit host cannot pass an offset of 2^31 or
// more other than as a negative number, which no seek reaches; a 64-bit host's offsets beyond
// 32 bits are beyond any file we read (sizes are 32-bit), so they become such a number too.
inline int32_t FileOffsetOf(LongPtr len) {
#if PLUGIN_LAYOUT_64
  if (len < INT32_MIN || len > INT32_MAX) return INT32_MIN;
#endif
  return static_cast<int32_t>(len);
}

// A memory block's length. A negative one is a block too short for anything, and a block of
// 4 GiB or more lies beyond the 32-bit positions inside KVR data: both count as empty, which
// every export refuses as too short.
inline uint32_t MemoryLengthOf(LongPtr len) {
  if (len < 0) return 0;
#if PLUGIN_LAYOUT_64
  if (static_cast<uint64_t>(len) > UINT32_MAX) return 0;
#endif
  return static_cast<uint32_t>(len);
}

inline HostInput MakeHostInput(HostPath path, const void* buf, LongPtr len, uint32_t flag) {
  HostInput input = {};
  input.memory = IsMemoryInput(flag);
  if (input.memory) {
    input.bytes = static_cast<const uint8_t*>(buf);
    input.length = MemoryLengthOf(len);
  } else {
    input.path = path;
    input.offset = FileOffsetOf(len);
  }
  return input;
}

// The input of an ANSI export, and of a wide one.
inline HostInput InputOf(const char* buf, LongPtr len, uint32_t flag) {
  return MakeHostInput(NarrowPath(buf), buf, len, flag);
}
inline HostInput InputOf(const WideChar* buf, LongPtr len, uint32_t flag) {
  return MakeHostInput(WidePath(buf), buf, len, flag);
}
