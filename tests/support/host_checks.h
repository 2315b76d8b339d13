// What every native test of an export checks, as a host would: what is left open or alive after
// a call, the blocks it was handed (unlocked, then freed), a marker in the host's variables to
// show they were left alone, and a progress callback that records its calls.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvr_fixtures.h"
#include "plugin_abi.h"

namespace host_checks {

// Expects no open file but `hostFiles` of the test's own, no live private block, and exactly
// `handed` live local blocks (those handed to the host and not yet freed).
void ExpectNothingHeld(int handed, const std::string& why, int hostFiles = 0);

// The contents of a handed-over block, checked to be unlocked, then freed.
fixtures::Bytes TakeBlock(HLOCAL block);

// Bytes as a string, for answers compared as strings.
inline std::string Text(const fixtures::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A marker that no export writes, to show a host variable was left alone.
inline HLOCAL Marker() { return reinterpret_cast<HLOCAL>(static_cast<uintptr_t>(0x5A5A5A5A)); }
constexpr uint8_t kMarkerByte = 0xA5;

// Records every progress call and answers nonzero at the call with index `stopAt`. A call with
// another denominator than the export's steps (Meran's 2, Tobek's GetFile's 1) is noted.
struct ProgressLog {
  int32_t steps = 0;
  int stopAt = -1;
  std::vector<int> calls;  // nNum of each call, in order
  bool badArguments = false;
};
int32_t PLUGIN_CALL RecordProgress(int32_t nNum, int32_t nDenom, LongPtr lData);

// A log and the lData that leads the callback to it: the log's address.
struct ScopedProgress {
  ProgressLog log;
  LongPtr id;
  ScopedProgress(int32_t steps, int stopAt);
  ScopedProgress(const ScopedProgress&) = delete;
  ScopedProgress& operator=(const ScopedProgress&) = delete;
};

}  // namespace host_checks
