// Meran's questions that need no decoding: its strings, IsSupported, GetPictureInfo, GetPreview.
#include <algorithm>
#include <cstring>

#include "meran_test_support.h"

using namespace meran_test;
using fixtures::MakeImage;
using fixtures::Variant;

namespace {

// Checks the exports that answer without decoding pixels, through their return values, the memory
// they write and the platform calls they make. Output areas are filled with a known pattern before
// a call, so a write past the count or on a failure path becomes visible. IsSupported is tested in
// both of its modes, a 16-byte head buffer and an open file handle that stays the host's, and
// GetPictureInfo is tested from memory and from files. The fixture resets the call record before
// each test and checks afterwards that nothing is held, so tests that open a handle must close it
// themselves.
class MeranTest : public ::testing::Test {
 protected:
  void SetUp() override { PortableResetCalls(); }
  void TearDown() override { ExpectNothingHeld(0, "after the test"); }
};

TEST_F(MeranTest, GetPluginInfoHandsOutItsStrings) {
  struct Case {
    int32_t index;
    int32_t want;
    const char* text;
  };
  // The returned count includes the terminating zero: "KVR" is 3 characters and gives 4. An index
  // outside 0 to 3 gives 0 and writes nothing, not even a terminator, so text[0] must still be
  // '#'.
  const Case cases[] = {{0, 5, "00IN"}, {1, 26, "KVR to DIB filter ver0.03"}, {2, 6, "*.KVR"},
                        {3, 4, "KVR"}, {4, 0, ""}, {-1, 0, ""}};
  for (const Case& c : cases) {
    char text[64];
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(GetPluginInfo(c.index, text, sizeof text), c.want) << "index " << c.index;
    EXPECT_EQ(std::memcmp(text, c.text, static_cast<size_t>(c.want)), 0) << "index " << c.index;
    EXPECT_EQ(text[c.want], '#') << "index " << c.index << ": wrote past the count";
  }
}

TEST_F(MeranTest, GetPreviewIsNotImplemented) {
  HLOCAL info = Marker();
  EXPECT_EQ(GetPreview(nullptr, 0, 0, nullptr, nullptr, nullptr, 0), -1);
  // One variable serves as both outputs, so a single marker check covers them. The plausible
  // arguments must get the same -1 as the nulls above.
  EXPECT_EQ(GetPreview("x", 5, 1, &info, &info, RecordProgress, 0), -1);
  EXPECT_EQ(info, Marker());
  EXPECT_EQ(PortableCallCount(), 0u);
}

// The head buffer is exactly 16 bytes long: anything past it would be an overread.
TEST_F(MeranTest, IsSupportedWithAHeadBufferTestsTheHeaderAlone) {
  struct Case {
    const char* why;
    Bytes head;
    int32_t want;
  };
  // The answer rests on the header fields alone: a 640x480 PP header gets 1 with no picture behind
  // it. The magic is case-sensitive, so "dc" is refused although "pp" is a valid form of its own.
  const Case cases[] = {
      {"PP header, nothing after it", fixtures::ShortHeader("PP", 640, 480), 1},
      {"long 4-bit header", fixtures::LongHeader(false, 4, 4, 48, 8), 1},
      {"DC 2048 square", fixtures::ShortHeader("DC", 2048, 2048), 1},
      {"width 2049", fixtures::ShortHeader("DC", 2049, 1), 0},
      {"lower-case magic", fixtures::ShortHeader("dc", 4, 4), 0},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o'}, 0},
  };
  for (const Case& c : cases) {
    Bytes head = c.head;
    head.resize(16, 0);
    ExactBlock block(head);
    // An address always has a bit above bit 15 set; the heap gives such addresses.
    ASSERT_FALSE(IsHandleArgument(reinterpret_cast<uintptr_t>(block.address())));
    EXPECT_EQ(IsSupported("ignored.kvr", reinterpret_cast<uintptr_t>(block.address())), c.want) << c.why;
  }
  EXPECT_EQ(PortableCallCount(), 0u) << "buffer mode touched the platform";
}

TEST_F(MeranTest, IsSupportedWithAHandleMeasuresTheImageAgainstTheFile) {
  // In handle mode the whole image has to fit in the file, so one missing byte turns the answer to
  // 0, unlike the head buffer mode above.
  const Bytes image = MakeImage(Variant::ShortPP, 8, 8);
  Bytes truncated(image.begin(), image.end() - 1);
  Bytes shifted(4 + image.size(), 0xEE);
  std::copy(image.begin(), image.end(), shifted.begin() + 4);
  Bytes tiny = fixtures::ShortHeader("DC", 1, 1);  // an 8-byte image: no 16 bytes to read
  tiny.resize(8, 0);
  struct Case {
    const char* why;
    Bytes content;
    int32_t want;
  };
  const Case cases[] = {{"image fills the file", image, 1},
                        {"file one byte short of the image", truncated, 0},
                        {"image not at offset 0", shifted, 0},
                        {"file shorter than 16 bytes", tiny, 0}};
  for (const Case& c : cases) {
    const std::string path = FileWith("handle.kvr", c.content);
    const PlatformFile host = PlatformOpenRead(NarrowPath(path.c_str()), false);
    ASSERT_NE(host, kInvalidFile);
    // IsSupported tells a handle from a buffer address by the argument's value alone, so a handle
    // outside the handle range would be read as memory and the case would test the wrong mode.
    ASSERT_TRUE(IsHandleArgument(reinterpret_cast<uintptr_t>(host)));
    EXPECT_EQ(IsSupported(path.c_str(), reinterpret_cast<uintptr_t>(host)), c.want) << c.why;
    EXPECT_EQ(PortableOpenFiles(), 1) << c.why << ": the host's handle was closed";
    if (c.want == 1) {
      // The handle is left just past the 16 header bytes.
      uint8_t next = 0;
      uint32_t got = 0;
      // Reading one byte through the same handle shows its position: after a probe of bytes 0 to
      // 15 the next byte must be content[16]. The position is checked only for accepted files.
      ASSERT_TRUE(PlatformRead(host, &next, 1, &got));
      EXPECT_EQ(got, 1u);
      EXPECT_EQ(next, c.content[16]) << "the handle is not at 16";
    }
    PlatformClose(host);
  }
}

TEST_F(MeranTest, IsSupportedAnswersNoWhenTheHandleFails) {
  const Bytes image = MakeImage(Variant::Long8, 8, 8);
  const std::string path = FileWith("handle-faults.kvr", image);
  struct Case {
    PlatformOp op;
    FaultKind kind;
  };
  // There is no OpenRead case because the host opens the handle before IsSupported sees it.
  // IsSupported has no error code to give, so each of these faults becomes a plain 0.
  const Case cases[] = {{PlatformOp::FileSize, FaultKind::Fail},
                        {PlatformOp::Seek, FaultKind::Fail},
                        {PlatformOp::Read, FaultKind::Fail},
                        {PlatformOp::Read, FaultKind::Short}};
  for (const Case& c : cases) {
    const PlatformFile host = PlatformOpenRead(NarrowPath(path.c_str()), false);
    // The reset comes after the host's open, so the record starts with IsSupported's own calls. It
    // does not forget open files: the count below is still 1.
    PortableResetCalls();
    PortableFailOp(c.op, 0, c.kind);
    EXPECT_EQ(IsSupported(path.c_str(), reinterpret_cast<uintptr_t>(host)), 0) << PlatformOpName(c.op);
    EXPECT_EQ(PortableOpenFiles(), 1);
    PortableResetCalls();
    PlatformClose(host);
  }
}

struct InfoCase {
  const char* why;
  Bytes bytes;
  int32_t want;
};

TEST_F(MeranTest, GetPictureInfoFromMemory) {
  // A 5x3 picture of this kind has 15 four-bit pixels, and the last one has no byte of its own: 6
  // + 32 + 7 = 45 bytes. Exactly that length must pass and 44 must fail.
  const Bytes image = MakeImage(Variant::Shortpp, 5, 3);
  Bytes dc1 = MakeImage(Variant::ShortDC, 1, 1);
  const InfoCase cases[] = {
      {"exactly the image", image, Ok},
      {"one byte short of the image", Bytes(image.begin(), image.end() - 1), NoImage},
      {"a complete 8-byte image is shorter than a header probe", dc1, NoImage},
      {"15 bytes", Bytes(image.begin(), image.begin() + 15), NoImage},
      {"not an image", Bytes(64, 'x'), NoImage},
  };
  for (const InfoCase& c : cases) {
    ExactBlock block(c.bytes);
    PictureInfo info;
    std::memset(&info, 0xA5, sizeof info);
    EXPECT_EQ(GetPictureInfo(block.address(), block.length(), 1, &info), c.want) << c.why;
    if (c.want == Ok) {
      // The unary plus makes a copy of the field, so EXPECT_EQ binds its reference to the copy and
      // not into the record.
      EXPECT_EQ(+info.width, 5);
      EXPECT_EQ(+info.height, 3);
      EXPECT_EQ(+info.colorDepth, 4);
    } else {
      PictureInfo untouched;
      std::memset(&untouched, 0xA5, sizeof untouched);
      EXPECT_EQ(std::memcmp(&info, &untouched, sizeof info), 0) << c.why << ": record written on failure";
    }
  }
  // A negative length is too short, whatever the block holds.
  ExactBlock block(image);
  PictureInfo info;
  // The block holds a complete image here, so only the length can cause the refusal. Taken as
  // unsigned, -1 would look like a huge block and pass.
  EXPECT_EQ(GetPictureInfo(block.address(), -1, 1, &info), NoImage);
}

TEST_F(MeranTest, GetPictureInfoReportsEveryVariant) {
  for (Variant variant : fixtures::kAllVariants) {
    // 12x7 is 84 pixels, an even count, so the long 4-bit variant exists at this size and no
    // variant has to be skipped.
    const Bytes image = MakeImage(variant, 12, 7);
    for (uint32_t flag : {0x0001u, 0x0005u, 0x0000u, 0x0100u, 0x0080u}) {
      PictureInfo info;
      std::memset(&info, 0xA5, sizeof info);
      int32_t rc;
      // IsMemoryInput decides how each flag is read, so the test follows the same rule for the
      // bits beyond the plain 0 and 1. Both routes must fill the record alike.
      if (IsMemoryInput(flag)) {
        ExactBlock block(image);
        rc = GetPictureInfo(block.address(), block.length(), flag, &info);
      } else {
        const std::string path = FileWith("info.kvr", image, 100);
        rc = GetPictureInfo(path.c_str(), 100, flag, &info);
      }
      ASSERT_EQ(rc, Ok) << fixtures::VariantName(variant) << " flag " << flag;
      // The record was filled with 0xA5, so the fields expected to be zero must really be written,
      // not just left alone.
      EXPECT_EQ(+info.left, 0);
      EXPECT_EQ(+info.top, 0);
      EXPECT_EQ(+info.width, 12);
      EXPECT_EQ(+info.height, 7);
      EXPECT_EQ(+info.x_density, 0);
      EXPECT_EQ(+info.y_density, 0);
      EXPECT_EQ(+info.colorDepth, fixtures::DepthOf(variant));
      EXPECT_EQ(+info.hInfo, 0u);
    }
  }
}

TEST_F(MeranTest, GetPictureInfoFromAFile) {
  // The cut file below loses 40 bytes and gains a 40-byte lead, so its size equals the image's
  // length exactly, the smallest file that still passes. GetPictureInfo reads only the header and
  // answers Ok, where GetPicture would fail on the data.
  const Bytes image = MakeImage(Variant::ShortPP, 16, 16);
  // A header at 40 whose image fits in the file's size but not in the bytes after 40: the
  // whole size is what the image is measured against.
  const std::string cut = FileWith("cut.kvr", Bytes(image.begin(), image.end() - 40), 40);
  const std::string shortTail = FileWith("short-tail.kvr", Bytes(image.begin(), image.begin() + 15), 40);
  const std::string junk = FileWith("junk.kvr", Bytes(100, 'x'));
  const std::string whole = FileWith("whole.kvr", image, 0);
  struct Case {
    const char* why;
    std::string path;
    int32_t offset;
    int32_t want;
  };
  // FileError means the 16 header bytes could not be read, which includes getting only 15 of them;
  // NoImage means they were read and not recognized.
  const Case cases[] = {
      {"image at 0", whole, 0, Ok},
      {"measured against the whole file", cut, 40, Ok},
      {"fewer than 16 bytes after the offset", shortTail, 40, FileError},
      {"offset past the end", whole, 5000, FileError},
      {"negative offset", whole, -4, FileError},
      {"no such file", fixtures::ScratchPath("missing.kvr"), 0, FileError},
      {"not an image", junk, 0, NoImage},
  };
  for (const Case& c : cases) {
    PictureInfo info;
    std::memset(&info, 0xA5, sizeof info);
    EXPECT_EQ(GetPictureInfo(c.path.c_str(), c.offset, 0, &info), c.want) << c.why;
    if (c.want != Ok) {
      // The 0xA5 fill sets every byte of the field, so it is cut down to one byte before the
      // comparison.
      EXPECT_EQ(static_cast<uint8_t>(info.left), 0xA5) << c.why << ": written on failure";
    }
    ExpectNothingHeld(0, c.why);
  }
}

TEST_F(MeranTest, GetPictureInfoReportsEachFailingFileCall) {
  const std::string path = FileWith("info-faults.kvr", MakeImage(Variant::ShortDC, 4, 4));
  struct Case {
    PlatformOp op;
    FaultKind kind;
  };
  // Opening is included here because GetPictureInfo opens the file itself. After a later fault it
  // must also close the file, which the check at the end of the loop confirms.
  const Case cases[] = {{PlatformOp::OpenRead, FaultKind::Fail}, {PlatformOp::FileSize, FaultKind::Fail},
                        {PlatformOp::Seek, FaultKind::Fail},     {PlatformOp::Read, FaultKind::Fail},
                        {PlatformOp::Read, FaultKind::Short}};
  for (const Case& c : cases) {
    PortableResetCalls();
    PortableFailOp(c.op, 0, c.kind);
    PictureInfo info;
    std::memset(&info, 0xA5, sizeof info);
    EXPECT_EQ(GetPictureInfo(path.c_str(), 0, 0, &info), FileError) << PlatformOpName(c.op);
    EXPECT_EQ(static_cast<uint8_t>(info.width), 0xA5);
    ExpectNothingHeld(0, PlatformOpName(c.op));
  }
}

}  // namespace
