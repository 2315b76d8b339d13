// What Meran's tests share: exact-size memory inputs, scratch files, a recording progress
// callback, and the check that a call left nothing open or alive.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host_blocks.h"
#include "kvr_fixtures.h"
#include "ldata.h"
#include "meran_exports.h"
#include "platform_testing.h"

namespace meran_test {

using fixtures::Bytes;

using host_blocks::ExactBlock;

inline std::string FileWith(const std::string& name, const Bytes& bytes, size_t offset = 0) {
  return fixtures::ScratchFileWith(name, bytes, offset);
}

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
  explicit ScopedProgress(int stopAt = -1) : id(ldata::Of(&log)) { log.stopAt = stopAt; }
  ScopedProgress(const ScopedProgress&) = delete;
  ScopedProgress& operator=(const ScopedProgress&) = delete;
};

// Expects no open file and no live private block, and exactly `handed` live local blocks.
inline void ExpectNothingHeld(int handed, const std::string& why) {
  EXPECT_EQ(PortableOpenFiles(), 0) << why << ": a file is left open";
  EXPECT_EQ(PortableLiveFixedBlocks(), 0) << why << ": the read block is left alive";
  EXPECT_EQ(PortableLiveLocalBlocks(), handed) << why << ": local blocks alive";
}

// The contents of a handed-over block, checked to be unlocked, then freed.
inline Bytes TakeBlock(HLOCAL block) {
  const host_blocks::HandedBlock handed = host_blocks::TakeHandedBlock(block);
  EXPECT_EQ(handed.locks, 0) << "block handed over locked";
  return handed.bytes;
}

// A marker that no export writes, to show a host variable was left alone.
inline HLOCAL Marker() { return reinterpret_cast<HLOCAL>(static_cast<uintptr_t>(0x5A5A5A5A)); }

}  // namespace meran_test
