// What Tobek's tests share: exact-size memory inputs, pack files, the records a listing must
// hold (built here the long way, not by the code under test), and the host's checks of
// tests/support with GetFile's progress steps (0 and 1 of 1).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host_blocks.h"
#include "host_checks.h"
#include "kvr_fixtures.h"
#include "platform_testing.h"
#include "record_layout.h"
#include "tobek_exports.h"

namespace tobek_test {

using fixtures::Bytes;

using host_blocks::ExactBlock;
using host_checks::ExpectNothingHeld;
using host_checks::kMarkerByte;
using host_checks::Marker;
using host_checks::RecordProgress;
using host_checks::TakeBlock;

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

// GetFile reports its progress as 0 and 1 of 1.
struct ScopedProgress : host_checks::ScopedProgress {
  explicit ScopedProgress(int stopAt = -1) : host_checks::ScopedProgress(1, stopAt) {}
};

}  // namespace tobek_test
