/*
 * Records the platform calls of a clean run, then repeats the run with one of them failing or
 * coming up short each time. ForEachFault turns the recorded calls into faults that RunSweep and
 * EachFault plant by index, so a scenario has to make the same calls, up to the fault, on every
 * run. The call record is shared state of the platform layer and has to be copied out before the
 * next reset.
 */
#include "failure_sweep.h"

#include <gtest/gtest.h>

#include "host_checks.h"
#include "ldata.h"

namespace sweep {

LongPtr ProgressData(Outcome* outcome) { return ldata::Of(outcome); }

int32_t PLUGIN_CALL RecordProgress(int32_t /*nNum*/, int32_t /*nDenom*/, LongPtr lData) {
  ldata::As<Outcome>(lData)->progressAt.push_back(PortableCallCount());
  return 0;
}

std::string DescribeFault(const FaultPoint& point) {
  return "call " + std::to_string(point.index) + " (" + PlatformOpName(point.op) + " #" +
         std::to_string(point.nth) + ") " + (point.kind == FaultKind::Fail ? "failing" : "coming up short");
}

std::vector<PlatformOp> CallsOf(const std::function<void()>& scenario) {
  PortableResetCalls();
  scenario();
  std::vector<PlatformOp> trace;
  for (uint32_t i = 0; i < PortableCallCount(); ++i) trace.push_back(PortableCallOp(i));
  PortableResetCalls();
  return trace;
}

void ForEachFault(const std::vector<PlatformOp>& trace, const std::function<void(const FaultPoint&)>& visit) {
  uint32_t perOp[kPlatformOpCount] = {};
  for (uint32_t index = 0; index < trace.size(); ++index) {
    const PlatformOp op = trace[index];
    // Counted before the filters below, so nth numbers every call of the operation from zero, even
    // one that yields no fault: in a trace of Read, Read, the call at index 1 is Read #1.
    const uint32_t nth = perOp[static_cast<int>(op)]++;
    for (FaultKind kind : {FaultKind::Fail, FaultKind::Short}) {
      if (kind == FaultKind::Fail && !CanFail(op)) continue;
      if (kind == FaultKind::Short && !CanComeUpShort(op)) continue;
      visit(FaultPoint{index, op, nth, kind, &trace});
    }
  }
}

void Plant(const FaultPoint& point) {
  // point.index counts from this reset, so a platform call made between planting and the export
  // would shift the fault to another call.
  PortableResetCalls();
  PortableFailCall(point.index, point.kind);
}

void EachFault(const std::function<void()>& scenario, const std::function<void(const std::string& fault)>& check) {
  const std::vector<PlatformOp> ops = CallsOf(scenario);
  check(kNoFault);
  ForEachFault(ops, [&](const FaultPoint& point) {
    Plant(point);
    scenario();
    PortableResetCalls();
    check(DescribeFault(point));
  });
}

void RunSweep(const SweepCase& c) {
  // The clean run: its calls are the ones to fail.
  const Outcome clean = c.run([] { PortableResetCalls(); });
  // Copied now, because arming the next run resets the record.
  std::vector<PlatformOp> trace;
  for (uint32_t i = 0; i < PortableCallCount(); ++i) trace.push_back(PortableCallOp(i));
  ASSERT_EQ(clean.rc, 0) << c.name << ": the clean run fails";
  EXPECT_EQ(clean.handedBlocks, c.handedOnSuccess) << c.name;
  // Zero even for an export that hands blocks over, since the run has freed them by now.
  host_checks::ExpectNothingHeld(0, c.name + ", clean run");
  ASSERT_FALSE(trace.empty()) << c.name << ": no platform call to fail";

  int planted = 0;
  ForEachFault(trace, [&](const FaultPoint& point) {
    const std::string why = c.name + ": " + DescribeFault(point);
    const Outcome have = c.run([&point] { Plant(point); });
    ++planted;
    EXPECT_EQ(have.rc, c.expect(point)) << why;
    host_checks::ExpectNothingHeld(0, why);
    if (have.rc == 0) {
      // A fault the export got round must not change what it delivers.
      EXPECT_EQ(have.handedBlocks, c.handedOnSuccess) << why;
      EXPECT_EQ(have.hostState, clean.hostState) << why << ": delivered something else";
      return;
    }
    EXPECT_EQ(have.handedBlocks, 0) << why << ": blocks alive after a failure";
    EXPECT_EQ(have.hostState, c.untouchedState) << why << ": the host's variables differ from what a failure leaves";
    // The recorded value is the number of calls made before the progress call: with the fault at
    // index 3, a value of 3 still precedes the failing call, while 4 comes after it.
    for (uint32_t at : have.progressAt) {
      EXPECT_LE(at, point.index) << why << ": a progress call after the failure";
    }
  });
  EXPECT_GT(planted, 0) << c.name;
}

}  // namespace sweep
