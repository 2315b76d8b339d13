// The host's side of the portable platform layer, for native tests: inputs in heap blocks of
// exactly their length (so the sanitizer sees a read one byte past the end), and taking over a
// block an export handed to the host; the flag words a host passes.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "kvr_fixtures.h"
#include "platform_testing.h"

namespace host_blocks {

// Flag words as a host passes them: input kind in the low bits, output kind from bit 8.
constexpr uint32_t kFileInput = 0x0000;
constexpr uint32_t kMemoryInput = 0x0001;
constexpr uint32_t kFileToFile = 0x0000;
constexpr uint32_t kFileToMemory = 0x0100;
constexpr uint32_t kMemoryToFile = 0x0001;
constexpr uint32_t kMemoryToMemory = 0x0101;

class ExactBlock {
 public:
  explicit ExactBlock(const fixtures::Bytes& bytes) : ExactBlock(bytes.data(), bytes.size()) {}
  ExactBlock(const uint8_t* bytes, size_t size) : size_(size), data_(new uint8_t[size ? size : 1]) {
    if (size) std::memcpy(data_.get(), bytes, size);
  }
  const uint8_t* data() const { return data_.get(); }
  const char* address() const { return reinterpret_cast<const char*>(data_.get()); }
  int32_t length() const { return static_cast<int32_t>(size_); }
  uint32_t size() const { return static_cast<uint32_t>(size_); }

 private:
  size_t size_;
  std::unique_ptr<uint8_t[]> data_;
};

// The bytes of a block handed to the host, and how often it was locked when handed over (0 for
// a well-behaved export); the block is freed.
struct HandedBlock {
  fixtures::Bytes bytes;
  int locks;
  std::string text() const { return std::string(bytes.begin(), bytes.end()); }
};

inline HandedBlock TakeHandedBlock(HLOCAL block) {
  HandedBlock handed;
  handed.locks = PortableLockCount(block);
  const uint8_t* bytes = static_cast<const uint8_t*>(HostBlockLock(block));
  handed.bytes.assign(bytes, bytes + HostBlockSize(block));
  HostBlockUnlock(block);
  HostBlockFree(block);
  return handed;
}

}  // namespace host_blocks
