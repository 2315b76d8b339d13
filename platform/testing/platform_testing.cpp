// The record, the faults and the counts behind the hooks of the portable layer, for tests.
#include "platform_testing.h"

#include <atomic>
#include <vector>

#include "portable_block.h"

namespace {

// With byIndex set, the fault looks at the position among all calls and ignores op; otherwise op
// and index must both match.
struct PlantedFault {
  bool byIndex;
  uint32_t index;  // call index, or nth call of `op`
  PlatformOp op;
  FaultKind kind;
};

// A thread records its calls only from its first PortableResetCalls on: a long-lived program
// that never asks must not collect one entry per call without end.
struct CallRecord {
  bool recording = false;
  std::vector<PlatformOp> ops;
  // Counts the calls of each operation, failed ones included, so the nth numbering in
  // PortableFailOp includes them too.
  uint32_t perOp[kPlatformOpCount] = {};
  std::vector<PlantedFault> faults;
  bool failAll[kPlatformOpCount] = {};
};

thread_local CallRecord tRecord;

// Indexed by the value of Held, so its length must follow that enum. Atomic because all threads
// share it, unlike the record.
std::atomic<int> gHeld[3];

}  // namespace

CallOutcome PortableEnter(PlatformOp op) {
  CallRecord& record = tRecord;
  if (!record.recording) return CallOutcome::Normal;
  // Both numbers are taken before the call is recorded, so they count from 0. If the third call is
  // the first Read, index is 2 and nth is 0.
  const uint32_t index = static_cast<uint32_t>(record.ops.size());
  const uint32_t nth = record.perOp[static_cast<int>(op)]++;
  record.ops.push_back(op);
  // Comes before the planted faults and does not ask CanFail, so it applies to whatever operation
  // was named.
  if (record.failAll[static_cast<int>(op)]) return CallOutcome::Fail;
  for (const PlantedFault& fault : record.faults) {
    const bool hit = fault.byIndex ? fault.index == index : (fault.op == op && fault.index == nth);
    if (!hit) continue;
    // A Short planted in an operation that cannot come up short, such as Seek, becomes a plain
    // failure on the next line. On Close, which can do neither, the fault has no effect and the
    // search goes on.
    if (fault.kind == FaultKind::Short && CanComeUpShort(op)) return CallOutcome::Short;
    if (CanFail(op)) return CallOutcome::Fail;
  }
  return CallOutcome::Normal;
}

void PortableCount(Held what, int change) { gHeld[static_cast<int>(what)] += change; }

const char* PlatformOpName(PlatformOp op) {
  // The order must match PlatformOp, whose value is the index.
  static const char* const kNames[kPlatformOpCount] = {
      "OpenRead",  "CreateWrite", "FileSize",   "Seek",      "Read",
      "Write",     "Close",       "IsFolder",   "LocalAlloc", "LocalReAlloc",
      "LocalLock", "LocalUnlock", "LocalFree",  "FixedAlloc", "FixedFree"};
  return kNames[static_cast<int>(op)];
}

bool CanFail(PlatformOp op) {
  switch (op) {
    case PlatformOp::OpenRead:
    case PlatformOp::CreateWrite:
    case PlatformOp::FileSize:
    case PlatformOp::Seek:
    case PlatformOp::Read:
    case PlatformOp::Write:
    case PlatformOp::LocalAlloc:
    case PlatformOp::LocalReAlloc:
    case PlatformOp::LocalLock:
    case PlatformOp::FixedAlloc:
      return true;
    default:
      return false;
  }
}

bool CanComeUpShort(PlatformOp op) { return op == PlatformOp::Read || op == PlatformOp::Write; }

void PortableResetCalls() {
  CallRecord& record = tRecord;
  record.recording = true;
  // Clears the faults as well, so they have to be planted after the reset.
  record.ops.clear();
  for (uint32_t& n : record.perOp) n = 0;
  record.faults.clear();
  for (bool& all : record.failAll) all = false;
}

uint32_t PortableCallCount() { return static_cast<uint32_t>(tRecord.ops.size()); }

PlatformOp PortableCallOp(uint32_t index) { return tRecord.ops.at(index); }

void PortableFailCall(uint32_t index, FaultKind kind) {
  // The operation is only a filler here, since byIndex is true.
  tRecord.faults.push_back(PlantedFault{true, index, PlatformOp::OpenRead, kind});
}

void PortableFailOp(PlatformOp op, uint32_t nth, FaultKind kind) {
  tRecord.faults.push_back(PlantedFault{false, nth, op, kind});
}

void PortableFailAll(PlatformOp op) { tRecord.failAll[static_cast<int>(op)] = true; }

int PortableOpenFiles() { return gHeld[static_cast<int>(Held::Files)].load(); }
int PortableLiveLocalBlocks() { return gHeld[static_cast<int>(Held::LocalBlocks)].load(); }
int PortableLiveFixedBlocks() { return gHeld[static_cast<int>(Held::FixedBlocks)].load(); }

int PortableLockCount(HLOCAL block) { return CheckedBlock(block, "lock count of a dead block")->locks; }
