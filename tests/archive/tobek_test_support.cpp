#include "tobek_test_support.h"

#include "failure_sweep.h"
#include "ldata.h"

#include <cstdio>

namespace tobek_test {

ExactString::ExactString(const std::string& text) : data_(new char[text.size() + 1]) {
  std::memcpy(data_.get(), text.c_str(), text.size() + 1);
}

std::string FileWith(const std::string& name, const Bytes& bytes, size_t prefix) {
  return fixtures::ScratchFileWith(name, bytes, prefix);
}

fixtures::PackBuilder BackToBack(fixtures::Variant variant, uint32_t width, uint32_t height,
                                 size_t count) {
  fixtures::PackBuilder pack;
  for (size_t i = 0; i < count; ++i) {
    pack.Add(fixtures::MakeImage(variant, width, height, static_cast<uint32_t>(i + 1)));
  }
  return pack;
}

Bytes ExpectedRecord(uint32_t position, uint32_t length, uint32_t index) {
  return fixtures::ListedRecord(fixtures::kFileInfo, position, length, index);
}

std::vector<Bytes> RecordsOf(const Bytes& list, size_t recordSize) {
  std::vector<Bytes> records;
  EXPECT_EQ(list.size() % recordSize, 1u)
      << "a list block is " << recordSize << " * n + 1 bytes, have " << list.size();
  if (list.empty()) return records;
  EXPECT_EQ(list.back(), 0) << "the list ends with a zero byte";
  for (size_t at = 0; at + recordSize < list.size(); at += recordSize) {
    records.emplace_back(list.begin() + static_cast<long>(at), list.begin() + static_cast<long>(at + recordSize));
  }
  return records;
}

int32_t PLUGIN_CALL RecordProgress(int32_t nNum, int32_t nDenom, LongPtr lData) {
  ProgressLog* log = ldata::As<ProgressLog>(lData);
  if (log == nullptr) return 0;
  if (nDenom != 1) log->badArguments = true;
  log->calls.push_back(nNum);
  return static_cast<int>(log->calls.size()) - 1 == log->stopAt ? 1 : 0;
}

ScopedProgress::ScopedProgress(int stopAt) : id(ldata::Of(&log)) { log.stopAt = stopAt; }

Bytes TakeBlock(HLOCAL block) {
  const host_blocks::HandedBlock handed = host_blocks::TakeHandedBlock(block);
  EXPECT_EQ(handed.locks, 0) << "block handed over locked";
  return handed.bytes;
}

std::vector<PlatformOp> OpsOf(const std::function<void()>& scenario) { return sweep::CallsOf(scenario); }

void SweepFaults(const std::function<void()>& scenario,
                 const std::function<void(const std::string& fault)>& check) {
  const std::vector<PlatformOp> ops = sweep::CallsOf(scenario);
  check(kNoFault);
  sweep::ForEachFault(ops, [&](const sweep::FaultPoint& point) {
    sweep::Plant(point);
    scenario();
    PortableResetCalls();
    check(sweep::DescribeFault(point));
  });
}

}  // namespace tobek_test
