// IsSupported through the host's handle and from the head of the file.
#include <gtest/gtest.h>

#include "failure_sweep.h"
#include "kvr_fixtures.h"
#include "tobek_test_support.h"

using fixtures::Bytes;
using fixtures::MakeImage;
using fixtures::PackBuilder;
using fixtures::Variant;

namespace {

const Bytes kPP16 = MakeImage(Variant::ShortPP, 16, 16);  // 774 bytes

struct Case {
  const char* why;
  Bytes file;
  int32_t want;
};

// ---- handle mode ----

std::vector<Case> HandleCases() {
  // A long 8-bit header at 0 for 2048x2048 pixels is far longer than the file; its first four
  // bytes, 00 01 01 00, then serve as the leading offset word: 65792.
  Bytes longAtZero = fixtures::LongHeader(true, 2048, 2048, 528, 2048 * 2048);
  PackBuilder jumped;
  jumped.Raw(longAtZero).Gap(65792 - 16).Add(kPP16).Add(kPP16);

  Bytes truncatedSecond = PackBuilder().Add(kPP16).Add(kPP16).bytes();
  truncatedSecond.pop_back();

  return {
      {"two images back to back", PackBuilder().Add(kPP16).Add(kPP16).bytes(), 1},
      {"a file of 255 bytes holding two images",
       PackBuilder().Add(MakeImage(Variant::ShortDC, 4, 4)).Add(MakeImage(Variant::ShortDC, 4, 4)).Gap(179).bytes(), 0},
      {"the second image 4 bytes after the first", PackBuilder().Add(kPP16).Gap(4).Add(kPP16).bytes(), 0},
      {"the second image starts under 256 bytes before the end",
       PackBuilder().Add(kPP16).Add(MakeImage(Variant::ShortDC, 4, 4)).Gap(200).bytes(), 0},
      {"a single image", PackBuilder().Add(kPP16).bytes(), 0},
      {"a single image and filler", PackBuilder().Add(kPP16).Gap(1000).bytes(), 0},
      {"the second image runs past the end", truncatedSecond, 0},
      {"offset word 300, two images there", PackBuilder().OffsetWord(300).Gap(296).Add(kPP16).Add(kPP16).bytes(), 1},
      {"offset word 300, one image there", PackBuilder().OffsetWord(300).Gap(296).Add(kPP16).Gap(300).bytes(), 0},
      {"offset word 4 bytes short of the images: exact positions only", PackBuilder().OffsetWord(296).Gap(296).Add(kPP16).Add(kPP16).bytes(), 0},
      {"an image at 0 too long for the file: its header bytes are the offset word", jumped.bytes(), 1},
      {"offset word 2^31", PackBuilder().OffsetWord(0x80000000u).Gap(296).Add(kPP16).Add(kPP16).bytes(), 0},
      {"no image anywhere", Bytes(4096, 0xEE), 0},
  };
}

TEST(IsSupportedThroughHandle, TestsTwoExactPositionsAndKeepsTheHandleOpen) {
  int n = 0;
  for (const Case& c : HandleCases()) {
    const std::string path = tobek_test::FileWith("handle" + std::to_string(n++), c.file);
    const PlatformFile host = PlatformOpenRead(NarrowPath(path.c_str()), false);
    ASSERT_NE(host, kInvalidFile);
    const uintptr_t dw = reinterpret_cast<uintptr_t>(host);
    ASSERT_LE(dw, 0xFFFFu) << "a portable handle must read as a handle";
    EXPECT_EQ(IsSupported(path.c_str(), dw), c.want) << c.why;
    // The handle is the host's: still open and still usable.
    uint8_t byte = 0;
    uint32_t got = 0;
    EXPECT_TRUE(PlatformSeek(host, 0) && PlatformRead(host, &byte, 1, &got) && got == 1) << c.why;
    tobek_test::ExpectNothingHeld(0, c.why, 1);
    PlatformClose(host);
  }
}

// Every read failing in turn is swept in tests/hardening/tobek_sweep_test.cpp; here, what one
// answer costs.
TEST(IsSupportedThroughHandle, ReadsThreeBlocksAtMostAndKeepsTheHostsHandle) {
  const std::string path =
      tobek_test::FileWith("handle-reads", PackBuilder().OffsetWord(300).Gap(296).Add(kPP16).Add(kPP16).bytes());
  const PlatformFile host = PlatformOpenRead(NarrowPath(path.c_str()), false);
  ASSERT_NE(host, kInvalidFile);
  // Three reads at most, the images themselves never read beyond their headers.
  const std::vector<PlatformOp> ops =
      sweep::CallsOf([&] { EXPECT_EQ(IsSupported(path.c_str(), reinterpret_cast<uintptr_t>(host)), 1); });
  EXPECT_EQ(std::count(ops.begin(), ops.end(), PlatformOp::Read), 3);
  EXPECT_EQ(std::count(ops.begin(), ops.end(), PlatformOp::Close), 0) << "the host's handle is not ours";
  tobek_test::ExpectNothingHeld(0, "three reads", 1);
  PlatformClose(host);
}

// ---- buffer mode ----

constexpr size_t kHeadBytes = 1822;  // the most of the host's buffer we may read

// The first 1822 bytes of `file` (filler where it is shorter), on the heap at exactly that size.
tobek_test::ExactBlock HeadOf(const Bytes& file) {
  Bytes head(file.begin(), file.begin() + static_cast<long>(std::min(file.size(), kHeadBytes)));
  head.resize(kHeadBytes, 0xEE);
  return tobek_test::ExactBlock(head);
}

// A pp image of total length 600 (562x2 pixels: 562 bytes of pixels, 38 of header and palette).
const Bytes kPP600 = MakeImage(Variant::Shortpp, 562, 2);

// A DC header alone, whatever its length: buffer mode mostly tests no lengths.
const Bytes kHugeHeader = fixtures::ShortHeader("DC", 2048, 2048);

struct HeadCase {
  const char* why;
  Bytes file;
  int32_t want;
  bool opensFile;  // the far look reads the file by name
};

std::vector<HeadCase> HeadCases() {
  return {
      {"no header at 0, one at 8, whatever its length", PackBuilder().Gap(8).Raw(kHugeHeader).bytes(), 1, false},
      {"a header at 236", PackBuilder().Gap(236).Raw(kHugeHeader).bytes(), 1, false},
      {"an image of 600 at 0, a header at 602", PackBuilder().Add(kPP600).Gap(2).Raw(kHugeHeader).bytes(), 1, false},
      {"an image of 600 at 0, a header at 612", PackBuilder().Add(kPP600).Gap(12).Raw(kHugeHeader).bytes(), 1, false},
      {"an image of 600 at 0, a header at 614", PackBuilder().Add(kPP600).Gap(14).Raw(kHugeHeader).bytes(), 1, false},
      {"an image of 600 at 0, a header at 616 only", PackBuilder().Add(kPP600).Gap(16).Raw(kHugeHeader).bytes(), 0, false},
      {"an image of 600 at 0, a header at 601 only", PackBuilder().Add(kPP600).Gap(1).Raw(kHugeHeader).bytes(), 0, false},
      {"offset word 1792, a header at 1792 + 14: the last bytes of the head",
       PackBuilder().OffsetWord(1792).Gap(1802).Raw(kHugeHeader).bytes(), 1, false},
      {"offset word 1792 and no header: the head is searched to its end",
       PackBuilder().OffsetWord(1792).Gap(4000).bytes(), 0, false},
      {"offset word 1793: the far look finds the image there",
       PackBuilder().OffsetWord(1793).Gap(1789).Add(kPP16).bytes(), 1, true},
      {"far look: a header at B + 12 whose image runs 12 bytes past the end",
       [] {
         Bytes file = PackBuilder().OffsetWord(1793).Gap(1789 + 12).Add(kPP16).bytes();
         file.resize(file.size() - 12);
         return file;
       }(),
       1, true},
      {"far look: a header at B + 2 whose image runs 2 bytes past the end: measured from B",
       [] {
         Bytes file = PackBuilder().OffsetWord(1793).Gap(1789 + 2).Add(kPP16).bytes();
         file.resize(file.size() - 2);
         return file;
       }(),
       1, true},
      {"far look: a header at B + 16 is not tested",
       PackBuilder().OffsetWord(1793).Gap(1789 + 16).Add(kPP16).bytes(), 0, true},
      {"far look: under 256 bytes from B to the end",
       PackBuilder().OffsetWord(1793).Gap(1789).Add(MakeImage(Variant::ShortDC, 4, 4)).Gap(100).bytes(), 0, true},
      {"far look: a header at B whose image does not fit", [] {
         Bytes file = PackBuilder().OffsetWord(1793).Gap(1789).Add(kPP16).bytes();
         file.pop_back();
         return file;
       }(), 0, true},
      {"an image at 0 longer than 1792: the far look finds the next",
       PackBuilder().Add(MakeImage(Variant::ShortPP, 64, 64)).Add(kPP16).bytes(), 1, true},
      {"filler only: the offset word is a negative position", Bytes(4096, 0xEE), 0, true},
  };
}

TEST(IsSupportedFromHead, SearchesTheHeadAndLooksFarOnlyBeyondIt) {
  int n = 0;
  for (const HeadCase& c : HeadCases()) {
    const std::string path = tobek_test::FileWith("head" + std::to_string(n++), c.file);
    const tobek_test::ExactBlock head = HeadOf(c.file);
    const uintptr_t dw = reinterpret_cast<uintptr_t>(head.data());
    ASSERT_GT(dw, 0xFFFFu);
    const std::vector<PlatformOp> ops =
        sweep::CallsOf([&] { EXPECT_EQ(IsSupported(path.c_str(), dw), c.want) << c.why; });
    const bool opened = std::count(ops.begin(), ops.end(), PlatformOp::OpenRead) > 0;
    EXPECT_EQ(opened, c.opensFile) << c.why;
    tobek_test::ExpectNothingHeld(0, c.why);
  }
}

// A far look at a file that cannot be opened is a no (every other failing call of the far look is
// swept in tests/hardening/tobek_sweep_test.cpp).
TEST(IsSupportedFromHead, TheFarLookAtAFileThatCannotBeOpenedIsANo) {
  const Bytes file = PackBuilder().OffsetWord(1793).Gap(1789).Add(kPP16).bytes();
  const tobek_test::ExactBlock head = HeadOf(file);
  const uintptr_t dw = reinterpret_cast<uintptr_t>(head.data());
  EXPECT_EQ(IsSupported(fixtures::ScratchPath("no-such-file").c_str(), dw), 0);
  EXPECT_EQ(IsSupported(tobek_test::FileWith("far", file).c_str(), dw), 1);
  tobek_test::ExpectNothingHeld(0, "far look");
}

}  // namespace
