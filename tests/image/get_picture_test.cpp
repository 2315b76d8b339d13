// GetPicture: the bitmap it hands over, the progress protocol, and every way it can fail.
#include <cstring>

#include "meran_test_support.h"

using namespace meran_test;
using fixtures::MakeImage;
using fixtures::Variant;

namespace {

// Runs GetPicture over memory blocks and scratch files and compares its return codes, bitmaps,
// progress calls and platform calls with what the fixtures and case tables expect. Nearly all the
// work goes through Decode, which takes the output blocks on success and checks that the host's
// variables kept their markers on failure. The fault and cancellation tests reset the platform's
// call record for each case, so counts belong to one GetPicture call. After each test the fixture
// checks that nothing is still held, so a test must take or release what it obtains.
class GetPictureTest : public ::testing::Test {
 protected:
  void SetUp() override { PortableResetCalls(); }
  void TearDown() override { ExpectNothingHeld(0, "after the test"); }
};

// The info and pixels members are filled only when rc is Ok and stay empty otherwise, so tests
// check rc with ASSERT_EQ before comparing them.
struct Decoded {
  int32_t rc;
  Bytes info, pixels;
};

// Runs GetPicture and takes both blocks when it succeeds; on failure checks the host's
// variables were left alone.
Decoded Decode(const char* buf, int32_t len, uint32_t flag, ProgressCallback progress = nullptr,
               LongPtr lData = 0) {
  // Both variables start at the marker instead of null, so a failure path that clears them shows
  // up as well as one that stores a block.
  HLOCAL info = Marker(), bits = Marker();
  Decoded out;
  out.rc = GetPicture(buf, len, flag, &info, &bits, progress, lData);
  if (out.rc == Ok) {
    // Exactly the info and pixel blocks may be outstanding here, so a read block left over from
    // file input is caught before TakeBlock takes the two.
    ExpectNothingHeld(2, "after a decode");
    out.info = TakeBlock(info);
    out.pixels = TakeBlock(bits);
  } else {
    EXPECT_EQ(info, Marker()) << "outInfo written on " << out.rc;
    EXPECT_EQ(bits, Marker()) << "outBits written on " << out.rc;
  }
  return out;
}

TEST_F(GetPictureTest, DecodesEveryVariantFromMemoryAndFile) {
  // The odd pixel counts, such as 3x3 and 33x9, end 4-bit data on half a byte, and the odd widths
  // make rows that need padding.
  const uint32_t shapes[][2] = {{1, 1}, {3, 3}, {5, 1}, {7, 5}, {16, 16}, {33, 9}, {2, 64}};
  for (Variant variant : fixtures::kAllVariants) {
    for (const auto& shape : shapes) {
      const Bytes image = MakeImage(variant, shape[0], shape[1], shape[0] + 31 * shape[1]);
      // The long 4-bit form has no odd pixel counts: 3x3 is 9 pixels and is skipped, while 2x64 is
      // 128 and runs.
      if (variant == Variant::Long4 && shape[0] * shape[1] % 2 == 1) continue;
      const std::string name = std::string(fixtures::VariantName(variant)) + " " +
                               std::to_string(shape[0]) + "x" + std::to_string(shape[1]);
      const fixtures::ExpectedBitmap want = fixtures::ReferenceDecode(image);
      // Memory input under 16 bytes is refused even when the picture is complete, as a 1x1 DC
      // picture of 6 + 2 = 8 bytes is. RefusesWhatIsNotAWholePicture covers that answer.
      if (image.size() >= 16) {
        ExactBlock block(image);
        const Decoded memory = Decode(block.address(), block.length(), 1);
        ASSERT_EQ(memory.rc, Ok) << name << " from memory";
        EXPECT_EQ(memory.info, want.info) << name << " from memory";
        EXPECT_EQ(memory.pixels, want.pixels) << name << " from memory";
      }
      // With flag 0 the second argument of GetPicture is the picture's offset in the file, not a
      // length. Offset 37 shows that the header and the data are both found relative to it.
      for (int32_t offset : {0, 37}) {
        const std::string path = FileWith("decode.kvr", image, static_cast<size_t>(offset));
        const Decoded file = Decode(path.c_str(), offset, 0);
        if (image.size() < 16) {
          // A picture shorter than a header probe cannot be read from a file it ends.
          EXPECT_EQ(file.rc, FileError) << name;
          continue;
        }
        ASSERT_EQ(file.rc, Ok) << name << " from a file at " << offset;
        EXPECT_EQ(file.info, want.info) << name << " at " << offset;
        EXPECT_EQ(file.pixels, want.pixels) << name << " at " << offset;
      }
    }
  }
}

// 2048 is the largest side accepted; a width of 2049 is refused in the next test.
TEST_F(GetPictureTest, DecodesTheLargestPictures) {
  for (Variant variant : fixtures::kAllVariants) {
    const Bytes image = MakeImage(variant, 2048, 2048, 5);
    ExactBlock block(image);
    const Decoded have = Decode(block.address(), block.length(), 1);
    ASSERT_EQ(have.rc, Ok) << fixtures::VariantName(variant);
    const fixtures::ExpectedBitmap want = fixtures::ReferenceDecode(image);
    EXPECT_TRUE(have.info == want.info) << fixtures::VariantName(variant);
    // Comparing to a bool keeps pieces of these very large vectors out of the failure message,
    // which needs only the variant's name.
    EXPECT_TRUE(have.pixels == want.pixels) << fixtures::VariantName(variant);
  }
}

TEST_F(GetPictureTest, RefusesWhatIsNotAWholePicture) {
  const Bytes image = MakeImage(Variant::ShortPP, 16, 16);
  const Bytes cut(image.begin(), image.end() - 1);
  struct Case {
    const char* why;
    Bytes bytes;
    int32_t len;  // -1: the block's length
    int32_t want;
  };
  const Case cases[] = {
      {"block ends at the last byte", image, -1, Ok},
      {"block one byte short", cut, -1, NoImage},
      {"five-pixel DC picture is 16 bytes", MakeImage(Variant::ShortDC, 5, 1), -1, Ok},
      {"four-pixel DC picture is under 16 bytes", MakeImage(Variant::ShortDC, 2, 2), -1, NoImage},
      {"width 2049", fixtures::ShortHeader("PP", 2049, 1), 16, NoImage},
      {"negative length", image, -5, NoImage},
  };
  for (const Case& c : cases) {
    Bytes bytes = c.bytes;
    if (bytes.size() < 16) bytes.resize(16, 0);  // keep the block readable for the cases that pass a length
    ExactBlock block(c.bytes.size() >= 16 ? c.bytes : bytes);
    // The length comes from the case's own bytes, not from the padded copy: a 2x2 DC picture is 6
    // + 8 = 14 bytes, so 14 is passed although the block holds 16. As -1 stands for this computed
    // length, the negative-length case has to use -5.
    const int32_t len = c.len == -1 ? static_cast<int32_t>(c.bytes.size()) : c.len;
    EXPECT_EQ(Decode(block.address(), len, 1).rc, c.want) << c.why;
  }
}

TEST_F(GetPictureTest, FileThatEndsInsideThePicture) {
  const Bytes image = MakeImage(Variant::ShortDC, 10, 10);
  // The full picture is 6 + 200 = 206 bytes and the cut one 176. At offset 0 the file's 176 bytes
  // cannot hold 206. With a 40-byte lead the file is 216 bytes, so the size check passes, but only
  // 170 of the 200 data bytes are there to read. Cutting 40 bytes is the most that still reaches
  // that second failure.
  const Bytes cut(image.begin(), image.end() - 30);  // shorter than the 40-byte lead below
  // At offset 0 the recognizer sees the file is too short.
  EXPECT_EQ(Decode(FileWith("cut0.kvr", cut).c_str(), 0, 0).rc, NoImage);
  // At a nonzero offset the image still fits the file's size, so the data read comes up short.
  EXPECT_EQ(Decode(FileWith("cut40.kvr", cut, 40).c_str(), 40, 0).rc, FileError);
  EXPECT_EQ(Decode(fixtures::ScratchPath("nothing-here.kvr").c_str(), 0, 0).rc, FileError);
}

TEST_F(GetPictureTest, ProgressAndCancellation) {
  const Bytes image = MakeImage(Variant::Long8, 9, 4);
  const std::string path = FileWith("progress.kvr", image);
  ExactBlock block(image);
  struct Case {
    int stopAt;
    int32_t want;
    std::vector<int> calls;
  };
  // The first number is the zero-based index of the progress call that answers stop, and -1
  // matches none. Stops at 0 and 1 end the run with that call as the last one; at 2 both blocks
  // already belong to the host, so the result stays Ok and Decode takes them.
  const Case cases[] = {{-1, Ok, {0, 1, 2}},
                        {0, Cancelled, {0}},
                        {1, Cancelled, {0, 1}},
                        {2, Ok, {0, 1, 2}}};  // the last answer cannot undo a hand-over
  for (bool memory : {false, true}) {
    for (const Case& c : cases) {
      ScopedProgress progress(c.stopAt);
      PortableResetCalls();
      const Decoded have = memory ? Decode(block.address(), block.length(), 1, RecordProgress, progress.id)
                                  : Decode(path.c_str(), 0, 0, RecordProgress, progress.id);
      EXPECT_EQ(have.rc, c.want) << "stop at " << c.stopAt;
      EXPECT_EQ(progress.log.calls, c.calls) << "stop at " << c.stopAt;
      EXPECT_FALSE(progress.log.badArguments);
      if (c.stopAt == 0) {
        // Step 0 is reported before the file is opened or any block is allocated, so a stop there
        // leaves nothing to undo.
        EXPECT_EQ(PortableCallCount(), 0u) << "touched the platform before the first call";
      }
      // Step 1 follows the data read, so a file decode stopped there still owns its read block.
      // Freeing it must be the last platform call recorded.
      if (c.stopAt == 1 && !memory) {
        // The file was read; no output block was made.
        EXPECT_EQ(PortableCallOp(PortableCallCount() - 1), PlatformOp::FixedFree);
      }
      ExpectNothingHeld(0, "after progress case");
    }
  }
  // No callback behaves as one that never stops.
  const Decoded plain = Decode(path.c_str(), 0, 0);
  EXPECT_EQ(plain.rc, Ok);
  EXPECT_EQ(plain.pixels, fixtures::ReferenceDecode(image).pixels);
}

// Every platform call that can fail, failing: the code, nothing held, the host's variables
// untouched, and no progress call after the failure.
TEST_F(GetPictureTest, EveryFailingPlatformCall) {
  const Bytes image = MakeImage(Variant::ShortPP, 6, 6);
  const std::string path = FileWith("faults.kvr", image, 8);
  ExactBlock block(image);
  struct Case {
    bool memory;
    PlatformOp op;
    uint32_t nth;
    FaultKind kind;
    int32_t want;
    const char* why;
  };
  // The index counts calls of one operation from 0: Seek 0 and Read 0 belong to the header, Seek 1
  // and Read 1 to the data, LocalAlloc 0 to the info block and LocalAlloc 1 to the pixel block. A
  // short read counts as a file error, the same as a failed one.
  const Case cases[] = {
      {false, PlatformOp::OpenRead, 0, FaultKind::Fail, FileError, "open"},
      {false, PlatformOp::FileSize, 0, FaultKind::Fail, FileError, "size"},
      {false, PlatformOp::Seek, 0, FaultKind::Fail, FileError, "seek to the header"},
      {false, PlatformOp::Read, 0, FaultKind::Fail, FileError, "header read"},
      {false, PlatformOp::Read, 0, FaultKind::Short, FileError, "header read short"},
      {false, PlatformOp::Seek, 1, FaultKind::Fail, FileError, "seek to the data"},
      {false, PlatformOp::FixedAlloc, 0, FaultKind::Fail, OutOfMemory, "read block"},
      {false, PlatformOp::Read, 1, FaultKind::Fail, FileError, "data read"},
      {false, PlatformOp::Read, 1, FaultKind::Short, FileError, "data read short"},
      {false, PlatformOp::LocalAlloc, 0, FaultKind::Fail, OutOfMemory, "info block"},
      {false, PlatformOp::LocalLock, 0, FaultKind::Fail, OutOfMemory, "info block lock"},
      {false, PlatformOp::LocalAlloc, 1, FaultKind::Fail, OutOfMemory, "pixel block"},
      {false, PlatformOp::LocalLock, 1, FaultKind::Fail, OutOfMemory, "pixel block lock"},
      {true, PlatformOp::LocalAlloc, 0, FaultKind::Fail, OutOfMemory, "memory: info block"},
      {true, PlatformOp::LocalLock, 0, FaultKind::Fail, OutOfMemory, "memory: info block lock"},
      {true, PlatformOp::LocalAlloc, 1, FaultKind::Fail, OutOfMemory, "memory: pixel block"},
      {true, PlatformOp::LocalLock, 1, FaultKind::Fail, OutOfMemory, "memory: pixel block lock"},
  };
  for (const Case& c : cases) {
    ScopedProgress progress;
    PortableResetCalls();
    PortableFailOp(c.op, c.nth, c.kind);
    const Decoded have = c.memory ? Decode(block.address(), block.length(), 1, RecordProgress, progress.id)
                                  : Decode(path.c_str(), 8, 0, RecordProgress, progress.id);
    EXPECT_EQ(have.rc, c.want) << c.why;
    // The output blocks are made after step 1, so their failures leave the calls 0, 1. A
    // FixedAlloc failure also gives OutOfMemory, but it hits the read block before step 1 and
    // leaves only 0.
    const bool failedAfterData = c.op == PlatformOp::LocalAlloc || c.op == PlatformOp::LocalLock;
    const std::vector<int> wantCalls = failedAfterData ? std::vector<int>{0, 1} : std::vector<int>{0};
    EXPECT_EQ(progress.log.calls, wantCalls) << c.why;
    ExpectNothingHeld(0, c.why);
  }
}

}  // namespace
