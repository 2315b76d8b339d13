/*
 * Checks what an export leaves behind against the platform layer's counters, and logs its progress
 * calls in a record that lData points to directly.
 */
#include "host_checks.h"

#include "host_blocks.h"
#include "ldata.h"
#include "platform_testing.h"

namespace host_checks {

void ExpectNothingHeld(int handed, const std::string& why, int hostFiles) {
  EXPECT_EQ(PortableOpenFiles(), hostFiles) << why << ": a file is left open";
  EXPECT_EQ(PortableLiveFixedBlocks(), 0) << why << ": a private block is left alive";
  EXPECT_EQ(PortableLiveLocalBlocks(), handed) << why << ": local blocks alive";
}

fixtures::Bytes TakeBlock(HLOCAL block) {
  const host_blocks::HandedBlock handed = host_blocks::TakeHandedBlock(block);
  EXPECT_EQ(handed.locks, 0) << "block handed over locked";
  return handed.bytes;
}

int32_t PLUGIN_CALL RecordProgress(int32_t nNum, int32_t nDenom, LongPtr lData) {
  ProgressLog* log = ldata::As<ProgressLog>(lData);
  if (log == nullptr) return 0;
  if (nDenom != log->steps) log->badArguments = true;
  log->calls.push_back(nNum);
  // The call is logged first, so its index is the size minus one: with stopAt 1 the second call
  // answers 1, and with stopAt -1 none does.
  return static_cast<int>(log->calls.size()) - 1 == log->stopAt ? 1 : 0;
}

// id is the address of this object's own log, so the object must outlive the calls made with it.
ScopedProgress::ScopedProgress(int32_t steps, int stopAt) : id(ldata::Of(&log)) {
  log.steps = steps;
  log.stopAt = stopAt;
}

}  // namespace host_checks
