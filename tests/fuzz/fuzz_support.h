// What the fuzz targets share: exact-size copies of the input, a scratch file holding it, and
// checks that stop the run (so libFuzzer saves the input) when an invariant breaks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "host_blocks.h"
#include "kvr_fixtures.h"
#include "platform_testing.h"

namespace fuzz {

#define FUZZ_CHECK(condition)                                                              \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (0)

// The fuzzer's bytes in a heap block of exactly their length, so a read past `len` is caught.
using ExactCopy = host_blocks::ExactBlock;

// Writes `offset` filler bytes and then `data` to this process's scratch file `name`; returns its
// path. The old file is removed first rather than truncated: rewriting a file in place makes the
// file system flush it on close, which would slow every execution down.
inline std::string WriteInputFile(const uint8_t* data, size_t size, size_t offset, const char* name = "input.kvr") {
  const std::string path = fixtures::ScratchPath(name);
  std::remove(path.c_str());
  FILE* file = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(file != nullptr);
  static const uint8_t filler[256] = {};
  for (size_t left = offset; left > 0;) {
    const size_t n = left < sizeof filler ? left : sizeof filler;
    FUZZ_CHECK(std::fwrite(filler, 1, n, file) == n);
    left -= n;
  }
  if (size) FUZZ_CHECK(std::fwrite(data, 1, size, file) == size);
  std::fclose(file);
  return path;
}

// After every call: no file open, no private block alive, and exactly `handed` local blocks.
inline void CheckNothingHeld(int handed) {
  FUZZ_CHECK(PortableOpenFiles() == 0);
  FUZZ_CHECK(PortableLiveFixedBlocks() == 0);
  FUZZ_CHECK(PortableLiveLocalBlocks() == handed);
}

// The bytes of a handed-over block, which must be unlocked; the block is freed.
inline std::string TakeBlock(HLOCAL block) {
  FUZZ_CHECK(block != nullptr);
  FUZZ_CHECK(PortableLockCount(block) == 0);
  const char* bytes = static_cast<const char*>(HostBlockLock(block));
  std::string copy(bytes, HostBlockSize(block));
  HostBlockUnlock(block);
  HostBlockFree(block);
  return copy;
}

}  // namespace fuzz
