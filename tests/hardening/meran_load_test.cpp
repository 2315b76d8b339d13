// Meran keeps no state: the same calls from eight threads at once give what they give alone, and
// ten thousand calls in a row leave nothing behind.
#include <gtest/gtest.h>

#include <memory>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host_blocks.h"
#include "host_checks.h"
#include "kvr_fixtures.h"
#include "load.h"
#include "meran_exports.h"
#include "platform_testing.h"

using fixtures::Bytes;

namespace {

std::string TakeBlock(HLOCAL block) { return host_checks::Text(host_checks::TakeBlock(block)); }

// One call and everything it hands back, as a string to compare.
typedef std::function<std::string()> Call;

// The calls outlive this function and run later from many threads at once, so each closure holds
// its own share of the image bytes or its own copy of the path. Each image kept adds five calls;
// the two after the loops need no image.
std::vector<Call> MakeCalls() {
  std::vector<Call> calls;
  const uint32_t shapes[][2] = {{1, 1}, {7, 5}, {64, 33}};
  int fileNumber = 0;
  for (fixtures::Variant variant : fixtures::kAllVariants) {
    for (const auto& shape : shapes) {
      // Long4 is made only with an even pixel count: 1x1 and 7x5 (35) are skipped, 64x33 (2112)
      // stays.
      if (variant == fixtures::Variant::Long4 && shape[0] * shape[1] % 2 == 1) continue;
      const auto image = std::make_shared<Bytes>(fixtures::MakeImage(variant, shape[0], shape[1], shape[1]));
      // The number gives each image its own file, so no two images overwrite each other.
      const std::string path = fixtures::ScratchPath("load-" + std::to_string(fileNumber++) + ".kvr");
      fixtures::WriteFileBytes(path, *image);
      calls.push_back([image] {
        HLOCAL info = nullptr, bits = nullptr;
        const int32_t rc = GetPicture(reinterpret_cast<const char*>(image->data()),
                                      static_cast<int32_t>(image->size()), 1, &info, &bits, nullptr, 0);
        // The result code leads the string, so a failing call is compared too, by its code alone;
        // blocks are taken only on 0.
        return std::to_string(rc) + (rc == 0 ? TakeBlock(info) + TakeBlock(bits) : "");
      });
      calls.push_back([path] {
        HLOCAL info = nullptr, bits = nullptr;
        const int32_t rc = GetPicture(path.c_str(), 0, 0, &info, &bits, nullptr, 0);
        return std::to_string(rc) + (rc == 0 ? TakeBlock(info) + TakeBlock(bits) : "");
      });
      calls.push_back([path] {
        PictureInfo record;
        const int32_t rc = GetPictureInfo(path.c_str(), 0, 0, &record);
        // The record is compared as raw bytes, so a byte the call left unwritten could show up as
        // a mismatch.
        return std::to_string(rc) + (rc == 0 ? std::string(reinterpret_cast<char*>(&record), sizeof record) : "");
      });
      calls.push_back([path] {
        // Each run opens and closes its own handle, so threads never share one and the count of
        // open files can return to 0.
        const PlatformFile host = PlatformOpenRead(NarrowPath(path.c_str()), false);
        const int32_t answer = IsSupported(path.c_str(), reinterpret_cast<uintptr_t>(host));
        PlatformClose(host);
        return std::to_string(answer);
      });
      calls.push_back([image] {
        // Here the second argument is the address of the image bytes, not a file handle.
        return std::to_string(IsSupported("x", reinterpret_cast<uintptr_t>(image->data())));
      });
    }
  }
  calls.push_back([] {
    // Zeroed so that the text ends properly even if the call writes nothing.
    char text[32] = {};
    return std::to_string(GetPluginInfo(1, text, sizeof text)) + text;
  });
  calls.push_back([] { return std::to_string(GetPicture("/nonexistent/x.kvr", 0, 0, nullptr, nullptr, nullptr, 0)); });
  return calls;
}

TEST(MeranLoad, EightThreadsAgreeWithOne) {
  const std::vector<Call> calls = MakeCalls();
  std::vector<std::string> alone;
  // Call k depends on k alone: the lambda ignores its second argument, and the threads only read
  // the shared list.
  const int mismatches =
      load::CountMismatches(calls.size(), [&](size_t k, int) { return calls[k](); }, 8, 6, &alone);
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(PortableOpenFiles(), 0);
  EXPECT_EQ(PortableLiveLocalBlocks(), 0);
  EXPECT_EQ(PortableLiveFixedBlocks(), 0);
}

TEST(MeranLoad, TenThousandDecodesLeaveNothingBehind) {
  const Bytes image = fixtures::MakeImage(fixtures::Variant::ShortPP, 12, 9);
  const std::string path = fixtures::ScratchPath("soak.kvr");
  fixtures::WriteFileBytes(path, image);
  int failures = 0;
  for (int i = 0; i < 10000; ++i) {
    HLOCAL info = nullptr, bits = nullptr;
    // Even rounds decode from memory and odd rounds from the file, 5000 of each.
    const int32_t rc = (i % 2) ? GetPicture(path.c_str(), 0, 0, &info, &bits, nullptr, 0)
                               : GetPicture(reinterpret_cast<const char*>(image.data()),
                                            static_cast<int32_t>(image.size()), 1, &info, &bits, nullptr, 0);
    // Failures are counted and reported once after the loop; such a round hands over no blocks to
    // free.
    if (rc != 0) {
      ++failures;
      continue;
    }
    HostBlockFree(info);
    HostBlockFree(bits);
    PortableResetCalls();  // the per-thread call record would otherwise grow for the whole soak
  }
  EXPECT_EQ(failures, 0);
  // Checked once at the end, since a leak of one block per decode would have grown to 10000 by
  // now.
  EXPECT_EQ(PortableOpenFiles(), 0);
  EXPECT_EQ(PortableLiveLocalBlocks(), 0);
  EXPECT_EQ(PortableLiveFixedBlocks(), 0);
}

// The shipped libraries carry the same platform layer: a host's thread, which never asks for the
// record of calls, must not collect one, however many calls it makes.
TEST(Soak, AThreadThatNeverAsksRecordsNoCalls) {
  const Bytes image = fixtures::MakeImage(fixtures::Variant::ShortPP, 8, 8);
  // Starts at 1 so that the early return on a failed decode also fails the check for 0.
  uint32_t recorded = 1;
  // A fresh thread is needed because the record is per thread, and this one may already have been
  // used by other tests.
  std::thread host([&] {
    for (int i = 0; i < 1000; ++i) {
      HLOCAL info = nullptr, bits = nullptr;
      if (GetPicture(reinterpret_cast<const char*>(image.data()), static_cast<int32_t>(image.size()), 1, &info,
                     &bits, nullptr, 0) != 0) {
        return;
      }
      HostBlockFree(info);
      HostBlockFree(bits);
    }
    // Read on the host thread itself, after the last decode; asking from the test's thread would
    // give that thread's count.
    recorded = PortableCallCount();
  });
  // The join must come before `recorded` is read, and it keeps the captured locals alive while the
  // thread runs.
  host.join();
  EXPECT_EQ(recorded, 0u) << "calls recorded on a thread that never asked";
  EXPECT_EQ(PortableLiveLocalBlocks(), 0);
}

}  // namespace
