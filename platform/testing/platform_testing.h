// The test-only build of the portable platform layer: counts of what is open and alive, a record
// of the calls made, and faults planted in chosen calls. Linked by tests and benchmarks alone;
// the libraries a host loads are built without it.
//
// The record and the faults are per thread, so tests that run exports on several threads at once
// do not disturb each other; the counts of open files and live blocks are process-wide.
#pragma once

#include <cstdint>

#include "host_block.h"
#include "platform.h"
#include "portable_hooks.h"

const char* PlatformOpName(PlatformOp op);

// True for the operations that a fault can make fail: opens, size, seek, read, write,
// allocations and lock. Reads and writes can also come up short.
bool CanFail(PlatformOp op);
bool CanComeUpShort(PlatformOp op);

enum class FaultKind : uint8_t {
  Fail,   // the call reports failure (null, false, kInvalidFile)
  Short,  // a read or write succeeds but moves one byte fewer than asked
};

// Forgets this thread's record of calls and its planted faults, and records this thread's calls
// from now on; a thread that never asks records nothing and plants nothing.
void PortableResetCalls();

// Calls made on this thread since the last reset, and which operation call `index` was.
uint32_t PortableCallCount();
PlatformOp PortableCallOp(uint32_t index);

// Plants a fault in call `index` (counted from 0 since the last reset) on this thread.
void PortableFailCall(uint32_t index, FaultKind kind);

// Plants a fault in the `nth` call (from 0) of operation `op` on this thread.
void PortableFailOp(PlatformOp op, uint32_t nth, FaultKind kind);

// Makes every call of `op` on this thread fail until the next reset.
void PortableFailAll(PlatformOp op);

// Process-wide counts.
int PortableOpenFiles();
int PortableLiveLocalBlocks();
int PortableLiveFixedBlocks();

// How often a live block is locked now; a test's check that a block was handed over unlocked.
int PortableLockCount(HLOCAL block);
