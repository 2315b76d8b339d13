// What Tobek's tests share: exact-size memory inputs, pack files, the records a listing must
// hold (built here the long way, not by the code under test), a recording progress callback,
// the checks that a call left nothing open or alive, and the sweep that fails every platform
// call of a scenario in turn.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host_blocks.h"
#include "kvr_fixtures.h"
#include "platform_testing.h"
#include "record_layout.h"
#include "tobek_exports.h"

namespace tobek_test {

using fixtures::Bytes;

using host_blocks::ExactBlock;

// A zero-terminated string in a heap block of exactly its length plus one.
class ExactString {
 public:
  explicit ExactString(const std::string& text);
  const char* c_str() const { return data_.get(); }

 private:
  std::unique_ptr<char[]> data_;
};

// Writes `prefix` filler bytes and then `bytes` into a fresh scratch file; returns its path.
std::string FileWith(const std::string& name, const Bytes& bytes, size_t prefix = 0);

// A pack of `count` images of `variant` (`width` × `height`) back to back.
fixtures::PackBuilder BackToBack(fixtures::Variant variant, uint32_t width, uint32_t height,
                                 size_t count);

// The record a listing holds for entry `index` at `position` of `length` bytes, in this build's
// layout (448 bytes natively on 64-bit, 428 on 32-bit).
Bytes ExpectedRecord(uint32_t position, uint32_t length, uint32_t index);

// The records of a list block's bytes, checked to be recordSize * n + 1 long with a zero last byte.
std::vector<Bytes> RecordsOf(const Bytes& list, size_t recordSize = fixtures::kFileInfo.size);

// Records every progress call and answers nonzero at the call with index `stopAt`.
struct ProgressLog {
  int stopAt = -1;
  std::vector<int> calls;  // nNum of each call, in order
  bool badArguments = false;
};
int32_t PLUGIN_CALL RecordProgress(int32_t nNum, int32_t nDenom, LongPtr lData);

// A log and the lData that leads the callback to it: the log's address.
struct ScopedProgress {
  ProgressLog log;
  LongPtr id;
  explicit ScopedProgress(int stopAt = -1);
  ScopedProgress(const ScopedProgress&) = delete;
  ScopedProgress& operator=(const ScopedProgress&) = delete;
};

// Expects no open file but `hostFiles` of the test's own, and exactly `handed` live local blocks.
inline void ExpectNothingHeld(int handed, const std::string& why, int hostFiles = 0) {
  EXPECT_EQ(PortableOpenFiles(), hostFiles) << why << ": a file is left open";
  EXPECT_EQ(PortableLiveFixedBlocks(), 0) << why << ": a private block is left alive";
  EXPECT_EQ(PortableLiveLocalBlocks(), handed) << why << ": local blocks alive";
}

// The contents of a handed-over block, checked to be unlocked, then freed.
Bytes TakeBlock(HLOCAL block);

// A marker that no export writes, to show a host variable was left alone.
inline HLOCAL Marker() { return reinterpret_cast<HLOCAL>(static_cast<uintptr_t>(0x5A5A5A5A)); }
constexpr uint8_t kMarkerByte = 0xA5;

// The platform operations one run of `scenario` makes, with no fault planted.
std::vector<PlatformOp> OpsOf(const std::function<void()>& scenario);

// Runs `scenario` once with no fault, then once for every call of that clean run that can fail
// or come up short, with that call failing (and, for reads and writes, once more with it coming
// up short). `check` runs after each run with a description of the fault ("call 3 (Read) short"),
// or kNoFault after the clean run.
constexpr const char* kNoFault = "no fault";
void SweepFaults(const std::function<void()>& scenario,
                 const std::function<void(const std::string& fault)>& check);

}  // namespace tobek_test
