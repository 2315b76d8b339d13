#include "tobek_test_support.h"

#include "failure_sweep.h"
#include "ldata_registry.h"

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

namespace {

void PutLe32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

Bytes ExpectedRecord(uint32_t position, uint32_t length, uint32_t index) {
  Bytes record(428, 0);
  std::memcpy(&record[0], "Tobek", 6);
  PutLe32(record, 8, position);
  PutLe32(record, 12, length);
  PutLe32(record, 16, length);
  char name[32];
  std::snprintf(name, sizeof name, "%03u.KVR", index);
  std::memcpy(&record[224], name, std::strlen(name));
  return record;
}

std::vector<Bytes> RecordsOf(const Bytes& list) {
  std::vector<Bytes> records;
  EXPECT_EQ(list.size() % 428, 1u) << "a list block is 428 * n + 1 bytes, have " << list.size();
  if (list.empty()) return records;
  EXPECT_EQ(list.back(), 0) << "the list ends with a zero byte";
  for (size_t at = 0; at + 428 < list.size(); at += 428) {
    records.emplace_back(list.begin() + static_cast<long>(at),
                         list.begin() + static_cast<long>(at + 428));
  }
  return records;
}

int32_t PLUGIN_CALL RecordProgress(int32_t nNum, int32_t nDenom, int32_t lData) {
  ProgressLog* log = static_cast<ProgressLog*>(ldata::Find(lData));
  if (log == nullptr) return 0;
  if (nDenom != 1) log->badArguments = true;
  log->calls.push_back(nNum);
  return static_cast<int>(log->calls.size()) - 1 == log->stopAt ? 1 : 0;
}

ScopedProgress::ScopedProgress(int stopAt) : id(-1) {
  log.stopAt = stopAt;
  id = ldata::Register(&log);
}

ScopedProgress::~ScopedProgress() { ldata::Release(id); }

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
