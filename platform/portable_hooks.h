// Where the test-only build of the portable layer (platform/testing, linked by tests and
// benchmarks alone) records each call, plants faults in chosen ones and counts what is open and
// alive. In the shipped build every hook is an empty inline function: the libraries a host loads
// carry no trace of them.
#pragma once

#include <cstdint>

enum class PlatformOp : uint8_t {
  OpenRead,
  CreateWrite,
  FileSize,
  Seek,
  Read,
  Write,
  Close,
  IsFolder,
  LocalAlloc,
  LocalReAlloc,
  LocalLock,
  LocalUnlock,
  LocalFree,
  FixedAlloc,
  FixedFree,
};
constexpr int kPlatformOpCount = 15;

// What a call must show: its normal behaviour, a failure, or (reads and writes) one byte short.
enum class CallOutcome : uint8_t { Normal, Fail, Short };

// What is open and alive: files, moveable blocks, fixed blocks.
enum class Held : uint8_t { Files, LocalBlocks, FixedBlocks };

#ifdef KVR_PLATFORM_TESTING
CallOutcome PortableEnter(PlatformOp op);
void PortableCount(Held what, int change);
#else
inline CallOutcome PortableEnter(PlatformOp) { return CallOutcome::Normal; }
inline void PortableCount(Held, int) {}
#endif
