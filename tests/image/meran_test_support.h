// What Meran's tests share: exact-size memory inputs, scratch files, and the host's checks of
// tests/support with Meran's progress steps (0, 1, 2 of 2).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host_blocks.h"
#include "host_checks.h"
#include "kvr_fixtures.h"
#include "meran_exports.h"
#include "platform_testing.h"

namespace meran_test {

using fixtures::Bytes;

using host_blocks::ExactBlock;
using host_checks::ExpectNothingHeld;
using host_checks::Marker;
using host_checks::RecordProgress;
using host_checks::TakeBlock;

inline std::string FileWith(const std::string& name, const Bytes& bytes, size_t offset = 0) {
  return fixtures::ScratchFileWith(name, bytes, offset);
}

// GetPicture reports its progress as 0, 1 and 2 of 2.
struct ScopedProgress : host_checks::ScopedProgress {
  explicit ScopedProgress(int stopAt = -1) : host_checks::ScopedProgress(2, stopAt) {}
};

}  // namespace meran_test
