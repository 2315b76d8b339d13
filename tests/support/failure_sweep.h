// A failure sweep: run an export once to learn the platform calls it makes, then once more for
// every call that can fail, with that call failing (and, for reads and writes, coming up short),
// and hold every run to the same rules.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform_testing.h"

namespace sweep {

// One fault the sweep plants: call `index` of the run, the `nth` call of operation `op`.
struct FaultPoint {
  uint32_t index;
  PlatformOp op;
  uint32_t nth;
  FaultKind kind;
  const std::vector<PlatformOp>* trace;  // the calls of the clean run
};

// What one run of an export left for the host to see.
struct Outcome {
  int32_t rc = 0;
  int handedBlocks = 0;       // live local blocks right after the call
  std::string hostState;      // the host's variables and records, as bytes
  std::vector<uint32_t> progressAt;  // PortableCallCount() at each progress call
};

struct SweepCase {
  std::string name;
  // Runs the export once. `arm` must be called right before the export, after any set-up of
  // the host's own (its file handle, say), so that only the export's calls are counted. The run
  // frees whatever it was handed after recording it.
  std::function<Outcome(const std::function<void()>& arm)> run;
  // The result the export must give with this fault planted.
  std::function<int32_t(const FaultPoint&)> expect;
  int handedOnSuccess;         // blocks the host receives on result 0
  std::string untouchedState;  // the host's state when the export fails
};

// Runs the sweep of one case; every broken rule is reported as a test failure.
void RunSweep(const SweepCase& c);

// The platform calls `scenario` makes when nothing fails.
std::vector<PlatformOp> CallsOf(const std::function<void()>& scenario);

// Every fault a sweep of `trace` plants: each call that can fail, failing, and each read and
// write, also coming up short; in the order of the calls.
void ForEachFault(const std::vector<PlatformOp>& trace, const std::function<void(const FaultPoint&)>& visit);

// Plants `point` for the next run on this thread, forgetting the calls made so far.
void Plant(const FaultPoint& point);

// For a piece of the plug-ins below the exports, which RunSweep's rules do not fit: runs
// `scenario` once with no fault, then once for every fault ForEachFault plants in that clean
// run's calls. `check` runs after each run with DescribeFault's words, or kNoFault after the
// clean run.
constexpr const char* kNoFault = "no fault";
void EachFault(const std::function<void()>& scenario, const std::function<void(const std::string& fault)>& check);

// "call 3 (Read #1) failing", for messages.
std::string DescribeFault(const FaultPoint& point);

// Records progress calls into the Outcome of the current run.
int32_t PLUGIN_CALL RecordProgress(int32_t nNum, int32_t nDenom, LongPtr lData);
LongPtr ProgressData(Outcome* outcome);

}  // namespace sweep
