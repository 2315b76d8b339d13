// A moveable block of the portable layer: a handle to its size, its lock count and its bytes,
// marked while it lives so that a use after it is freed is caught. Shared by the layer and its
// test-only build, which reads the lock count.
#pragma once

#include <cstdint>

#include "plugin_abi.h"

constexpr uint32_t kLiveMagic = 0x4B565242;  // "KVRB"

struct LocalBlock {
  uint32_t magic;
  uint32_t size;
  int locks;
  unsigned char* data;
};

// Stops the program: a caller broke the contract of a call (a dead block, a close of a handle
// that is not open).
[[noreturn]] void PortableContractViolation(const char* what);

// The live block behind `handle`; a null or dead one stops the program with `what`.
LocalBlock* CheckedBlock(HLOCAL handle, const char* what);
