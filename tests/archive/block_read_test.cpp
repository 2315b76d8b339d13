// The exact block readers: which reads succeed, what they write, and that the handle stays open.
#include <gtest/gtest.h>

#include "block_read.h"
#include "failure_sweep.h"
#include "reason_print.h"
#include "tobek_test_support.h"

using fixtures::Bytes;

namespace {

// The step of 7 is odd, so the values repeat only after 256 bytes. A block read from a slightly
// wrong offset therefore differs from the expected bytes.
Bytes Counting(size_t count) {
  Bytes bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  return bytes;
}

// Larger than every size and count used here, so an output that still holds it was not written.
constexpr uint32_t kUntouched = 0xA5A5A5A5u;

TEST(ReadBlockAt, ReadsExactlyTheBlockOrFails) {
  struct Case {
    const char* why;
    size_t fileSize;
    int32_t offset;
    uint32_t count;
    bool nullBuffer;
    Reason want;
  };
  // The block must end within the file: 48 + 16 = 64 succeeds, 49 + 16 = 65 does not. A file under
  // 16 bytes is refused even when the count would fit, as the 15-byte file with count 1 shows. Bad
  // arguments have a reason of their own.
  const Case cases[] = {
      {"whole file", 64, 0, 64, false, Reason::Done},
      {"a block inside", 64, 10, 16, false, Reason::Done},
      {"a block ending at the end", 64, 48, 16, false, Reason::Done},
      {"one byte past the end comes up short", 64, 49, 16, false, Reason::ReadFailed},
      {"the whole size is less than count", 64, 0, 65, false, Reason::ReadFailed},
      {"a negative offset", 64, -1, 16, false, Reason::ReadFailed},
      {"a file of 15 bytes", 15, 0, 1, false, Reason::ReadFailed},
      {"a file of 16 bytes", 16, 0, 16, false, Reason::Done},
      {"count 0", 64, 0, 0, false, Reason::BadArgument},
      {"no buffer", 64, 0, 16, true, Reason::BadArgument},
  };
  int n = 0;
  for (const Case& c : cases) {
    const Bytes content = Counting(c.fileSize);
    const std::string path = tobek_test::FileWith("block" + std::to_string(n++), content);
    const PlatformFile file = PlatformOpenRead(NarrowPath(path.c_str()), false);
    ASSERT_NE(file, kInvalidFile);
    // One byte more than asked for, holding the marker, so that a write past count shows. It also
    // keeps the buffer from being empty when count is 0.
    Bytes buffer(c.count + 1, tobek_test::kMarkerByte);
    uint32_t got = kUntouched;
    uint32_t size = kUntouched;
    // Reset after the open, so the count below covers ReadBlockAt alone.
    PortableResetCalls();
    const Reason why =
        ReadBlockAt(file, c.offset, c.count, c.nullBuffer ? nullptr : buffer.data(), &got, &size);
    EXPECT_EQ(why, c.want) << c.why;
    if (why == Reason::BadArgument) {
      // The arguments must be checked before the first platform call, even the size query.
      EXPECT_EQ(PortableCallCount(), 0u) << c.why << ": the file was touched";
    }
    if (why == Reason::Done) {
      EXPECT_EQ(got, c.count) << c.why;
      EXPECT_EQ(size, c.fileSize) << c.why;
      EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + c.count, content.begin() + c.offset))
          << c.why;
      EXPECT_EQ(buffer[c.count], tobek_test::kMarkerByte) << c.why << ": wrote past count";
    } else {
      // Both outputs are written on success alone; a failed read leaves the caller's values as
      // they were.
      EXPECT_EQ(got, kUntouched) << c.why;
      EXPECT_EQ(size, kUntouched) << c.why;
    }
    // The handle is the caller's and still works.
    uint8_t again[16];
    // Passing null for both outputs also shows that they are optional. The 15-byte file fails
    // again because of its size, not because of a damaged handle.
    EXPECT_EQ(ReadBlockAt(file, 0, c.fileSize < 16 ? 1 : 16, again, nullptr, nullptr),
              c.fileSize < 16 ? Reason::ReadFailed : Reason::Done)
        << c.why;
    // The one open file is the handle this test opened itself.
    EXPECT_EQ(PortableOpenFiles(), 1) << c.why;
    PlatformClose(file);
  }
}

TEST(ReadBlockAt, EveryFailingPlatformCallIsAFailedRead) {
  const std::string path = tobek_test::FileWith("faults", Counting(64));
  const PlatformFile file = PlatformOpenRead(NarrowPath(path.c_str()), false);
  ASSERT_NE(file, kInvalidFile);
  uint8_t buffer[32];
  uint32_t got = kUntouched;
  uint32_t size = kUntouched;
  Reason why = Reason::Done;
  sweep::EachFault([&] {
                            // Set again in each run, so that values from an earlier successful run
                            // cannot hide a missing or an extra write.
                            got = size = kUntouched;
                            why = ReadBlockAt(file, 8, 32, buffer, &got, &size);
                          },
                          [&](const std::string& fault) {
                            // The run without a fault has to succeed; otherwise a reader that
                            // fails every time would pass the sweep.
                            const bool clean = fault == sweep::kNoFault;
                            EXPECT_EQ(why, clean ? Reason::Done : Reason::ReadFailed) << fault;
                            EXPECT_EQ(got, clean ? 32u : kUntouched) << fault;
                            // size reports the whole file, 64 bytes, while got reports the 32
                            // bytes of the block.
                            EXPECT_EQ(size, clean ? 64u : kUntouched) << fault;
                            EXPECT_EQ(PortableOpenFiles(), 1) << fault << ": the handle was closed";
                          });
  PlatformClose(file);
}

TEST(ReadFileBlockAt, OpensReadsAndClosesOnEveryPath) {
  const Bytes content = Counting(300);
  const std::string path = tobek_test::FileWith("named", content);
  uint8_t buffer[256];
  uint32_t size = kUntouched;

  // 44 + 256 = 300, so this block ends exactly at the end of the file. Offset 45, tried further
  // down, would need 301 bytes.
  EXPECT_EQ(ReadFileBlockAt(NarrowPath(path.c_str()), 44, 256, buffer, nullptr, &size), Reason::Done);
  EXPECT_EQ(size, 300u);
  EXPECT_TRUE(std::equal(buffer, buffer + 256, content.begin() + 44));
  // Unlike ReadBlockAt, this reader opens the file itself, so nothing may stay open after it
  // returns.
  EXPECT_EQ(PortableOpenFiles(), 0);

  PortableResetCalls();
  EXPECT_EQ(ReadFileBlockAt(NarrowPath(path.c_str()), 0, 0, buffer, nullptr, nullptr), Reason::BadArgument);
  EXPECT_EQ(PortableCallCount(), 0u) << "nothing is opened for a zero count";
  // A file that cannot be opened gives the same reason as a block past the end; the caller cannot
  // tell them apart by the result.
  EXPECT_EQ(ReadFileBlockAt(NarrowPath(fixtures::ScratchPath("missing").c_str()), 0, 16, buffer, nullptr, nullptr),
            Reason::ReadFailed);
  EXPECT_EQ(ReadFileBlockAt(NarrowPath(path.c_str()), 45, 256, buffer, nullptr, nullptr), Reason::ReadFailed)
      << "past the end";
  EXPECT_EQ(PortableOpenFiles(), 0);

  Reason why = Reason::Done;
  size = kUntouched;
  sweep::EachFault([&] {
                            size = kUntouched;
                            why = ReadFileBlockAt(NarrowPath(path.c_str()), 44, 256, buffer, nullptr, &size);
                          },
                          [&](const std::string& fault) {
                            const bool clean = fault == sweep::kNoFault;
                            EXPECT_EQ(why, clean ? Reason::Done : Reason::ReadFailed) << fault;
                            EXPECT_EQ(size, clean ? 300u : kUntouched) << fault;
                            // Holds for faults after the open too: the handle must be closed on
                            // the way out of a failed size query, seek or read.
                            EXPECT_EQ(PortableOpenFiles(), 0) << fault;
                          });
}

}  // namespace
