// What Meran's tests share: exact-size memory inputs, scratch files, a recording progress
// callback, and the check that a call left nothing open or alive.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kvr_fixtures.h"
#include "meran_exports.h"
#include "platform_portable.h"

namespace meran_test {

using fixtures::Bytes;

// A heap block of exactly the input's length, so the sanitizer sees a read one byte past it.
class ExactBlock {
 public:
  explicit ExactBlock(const Bytes& bytes) : size_(bytes.size()), data_(new uint8_t[bytes.size() ? bytes.size() : 1]) {
    if (!bytes.empty()) std::memcpy(data_.get(), bytes.data(), bytes.size());
  }
  const char* address() const { return reinterpret_cast<const char*>(data_.get()); }
  int32_t length() const { return static_cast<int32_t>(size_); }

 private:
  size_t size_;
  std::unique_ptr<uint8_t[]> data_;
};

// Writes `bytes` after `offset` filler bytes into a fresh scratch file and returns its path.
inline std::string FileWith(const std::string& name, const Bytes& bytes, size_t offset = 0) {
  Bytes content(offset + bytes.size(), 0xEE);
  std::copy(bytes.begin(), bytes.end(), content.begin() + static_cast<std::ptrdiff_t>(offset));
  const std::string path = fixtures::ScratchPath(name);
  fixtures::WriteFileBytes(path, content);
  return path;
}

// Records every progress call and answers nonzero at the call with index `stopAt`.
struct ProgressLog {
  int stopAt = -1;
  std::vector<int> calls;  // nNum of each call, in order
  bool badArguments = false;
};

int32_t PLUGIN_CALL RecordProgress(int32_t nNum, int32_t nDenom, int32_t lData);

// lData is 32-bit: the log is found through a small table rather than a pointer.
int32_t Register(ProgressLog* log);
void Unregister(int32_t id);

struct ScopedProgress {
  ProgressLog log;
  int32_t id;
  explicit ScopedProgress(int stopAt = -1) {
    log.stopAt = stopAt;
    id = Register(&log);
  }
  ~ScopedProgress() { Unregister(id); }
};

// Expects no open file and no live private block, and exactly `handed` live local blocks.
inline void ExpectNothingHeld(int handed, const std::string& why) {
  EXPECT_EQ(PortableOpenFiles(), 0) << why << ": a file is left open";
  EXPECT_EQ(PortableLiveFixedBlocks(), 0) << why << ": the read block is left alive";
  EXPECT_EQ(PortableLiveLocalBlocks(), handed) << why << ": local blocks alive";
}

// The contents of a handed-over block, checked to be unlocked, then freed.
inline Bytes TakeBlock(HLOCAL block) {
  EXPECT_EQ(PortableLockCount(block), 0) << "block handed over locked";
  const uint8_t* bytes = static_cast<const uint8_t*>(PlatformHostLock(block));
  Bytes copy(bytes, bytes + PlatformHostSize(block));
  PlatformHostUnlock(block);
  PlatformHostFree(block);
  return copy;
}

// A marker that no export writes, to show a host variable was left alone.
inline HLOCAL Marker() { return reinterpret_cast<HLOCAL>(static_cast<uintptr_t>(0x5A5A5A5A)); }

}  // namespace meran_test
