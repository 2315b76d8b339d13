// Meran's wide exports beside the ANSI ones, the 64-bit picture record, and a `len` as wide as a
// pointer: the same answers for the same input, names the ANSI code page could not spell, a name
// that is no UTF-16 at all, and offsets and lengths a 32-bit number cannot hold.
#include <algorithm>
#include <cstring>

#include "meran_test_support.h"
#include "record_layout.h"

using namespace meran_test;
using fixtures::MakeImage;
using fixtures::Variant;

namespace {

using host_blocks::ExactBlock;

const WideChar* Wide(const std::u16string& text) { return text.c_str(); }

// Japanese and Cyrillic: "絵-картинка.kvr".
const std::string kUnicodeName = "\xE7\xB5\xB5-\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB8\xD0\xBD\xD0\xBA\xD0\xB0.kvr";

struct Picture {
  int32_t rc;
  Bytes info, pixels;
};

template <typename Char>
Picture Decode(int32_t (*getPicture)(const Char*, LongPtr, uint32_t, HLOCAL*, HLOCAL*, ProgressCallback, LongPtr),
               const Char* buf, LongPtr len, uint32_t flag) {
  HLOCAL info = Marker(), bits = Marker();
  Picture out{getPicture(buf, len, flag, &info, &bits, nullptr, 0), {}, {}};
  if (out.rc == Ok) {
    out.info = TakeBlock(info);
    out.pixels = TakeBlock(bits);
  } else {
    EXPECT_EQ(info, Marker());
    EXPECT_EQ(bits, Marker());
  }
  return out;
}

// The record as bytes, after a call on a record full of markers.
Bytes RecordBytes(const PictureInfo& info) {
  return Bytes(reinterpret_cast<const uint8_t*>(&info), reinterpret_cast<const uint8_t*>(&info + 1));
}

TEST(MeranWideExports, AnswerAsTheAnsiFormsDoAndReachWideNames) {
  const Bytes image = MakeImage(Variant::Shortpp, 9, 5, 4);
  const std::string ascii = fixtures::ScratchFileWith("wide-picture.kvr", image, 40);
  const std::string unicode = fixtures::ScratchFileWith(kUnicodeName, image, 40);
  const fixtures::ExpectedBitmap want = fixtures::ReferenceDecode(image);
  for (const std::string& path : {ascii, unicode}) {
    const std::u16string widePath = fixtures::Utf16(path);
    PictureInfo ansi, wide;
    std::memset(&ansi, 0xA5, sizeof ansi);
    std::memset(&wide, 0xA5, sizeof wide);
    ASSERT_EQ(GetPictureInfo(path.c_str(), 40, 0, &ansi), Ok) << path;
    ASSERT_EQ(GetPictureInfoW(Wide(widePath), 40, 0, &wide), Ok) << path;
    EXPECT_EQ(RecordBytes(wide), RecordBytes(ansi)) << path;
    const Picture a = Decode(GetPicture, path.c_str(), 40, 0);
    const Picture w = Decode(GetPictureW, Wide(widePath), 40, 0);
    ASSERT_EQ(a.rc, Ok) << path;
    ASSERT_EQ(w.rc, Ok) << path;
    EXPECT_EQ(a.info, want.info);
    EXPECT_EQ(a.pixels, want.pixels);
    EXPECT_EQ(w.info, want.info);
    EXPECT_EQ(w.pixels, want.pixels);
  }
  // Memory input and the head buffer: the wide forms read the same bytes.
  const ExactBlock block(image);
  const Picture fromMemory = Decode(GetPictureW, reinterpret_cast<const WideChar*>(block.data()), block.length(), 1);
  EXPECT_EQ(fromMemory.pixels, want.pixels);
  EXPECT_EQ(IsSupportedW(u"any", reinterpret_cast<uintptr_t>(block.data())), 1);
  EXPECT_EQ(GetPreviewW(u"x", 5, 1, nullptr, nullptr, nullptr, 0), -1);
  ExpectNothingHeld(0, "wide forms");
}

TEST(MeranWideExports, ThePictureRecordHasTheLayoutOfTheBuildsWidth) {
  const fixtures::PictureInfoLayout& layout = fixtures::kPictureInfo;
  ASSERT_EQ(sizeof(PictureInfo), layout.size);
  const Bytes image = MakeImage(Variant::ShortDC, 300, 7);
  const ExactBlock block(image);
  PictureInfo info;
  std::memset(&info, 0xA5, sizeof info);
  ASSERT_EQ(GetPictureInfo(block.address(), block.length(), 1, &info), Ok);
  const Bytes bytes = RecordBytes(info);
  EXPECT_EQ(fixtures::ReadLe(&bytes[8], 4), 300u);
  EXPECT_EQ(fixtures::ReadLe(&bytes[12], 4), 7u);
  EXPECT_EQ(fixtures::ReadLe(&bytes[20], 2), 24u);
  // Everything after the depth, the 64-bit record's two bytes of padding and its 8-byte handle
  // included, is written as zeros.
  EXPECT_EQ(Bytes(bytes.begin() + 22, bytes.end()), Bytes(layout.size - 22, 0));
  EXPECT_EQ(layout.hInfo + layout.hInfoWidth, layout.size);
}

TEST(MeranWideExports, ANameWithAnUnpairedSurrogateIsAFileThatCannotBeOpened) {
  const std::string path = fixtures::ScratchFileWith("wide-surrogate.kvr", MakeImage(Variant::ShortPP, 4, 4));
  for (const std::u16string& bad : {fixtures::Utf16(path) + u'\xDBFF', u'\xDC00' + fixtures::Utf16(path)}) {
    PictureInfo info;
    std::memset(&info, 0xA5, sizeof info);
    EXPECT_EQ(GetPictureInfoW(Wide(bad), 0, 0, &info), FileError);
    EXPECT_EQ(RecordBytes(info), Bytes(sizeof info, 0xA5)) << "the record was written";
    EXPECT_EQ(Decode(GetPictureW, Wide(bad), 0, 0).rc, FileError);
  }
  ExpectNothingHeld(0, "an unpaired surrogate");
}

TEST(MeranWideExports, GetPluginInfoWCountsWideCharacters) {
  WideChar text[40];
  std::fill(std::begin(text), std::end(text), u'#');
  EXPECT_EQ(GetPluginInfoW(1, text, 40), 26);
  EXPECT_EQ(std::u16string(text, 26), std::u16string(u"KVR to DIB filter ver0.03", 26));
  EXPECT_EQ(text[26], u'#');
  // A buffer too small takes the first characters and no terminator; the rest stays untouched.
  std::fill(std::begin(text), std::end(text), u'#');
  EXPECT_EQ(GetPluginInfoW(3, text, 2), 2);
  EXPECT_EQ(std::u16string(text, 3), u"KV#");
}

#if PLUGIN_LAYOUT_64
// A 64-bit host's `len` is read at its full width: an offset or a length past 32 bits is never
// cut down to a small number that would name real data.
TEST(MeranPointerWideLength, IsNeverCutToThirtyTwoBits) {
  const Bytes image = MakeImage(Variant::ShortPP, 16, 16);
  const std::string path = fixtures::ScratchFileWith("wide-len.kvr", image);
  const LongPtr k4G = LongPtr{1} << 32;
  for (const LongPtr offset : {k4G, LongPtr{1} << 31, LongPtr{-16}}) {
    PictureInfo info;
    EXPECT_EQ(GetPictureInfo(path.c_str(), offset, 0, &info), FileError) << offset;
    EXPECT_EQ(Decode(GetPicture, path.c_str(), offset, 0).rc, FileError) << offset;
  }
  const ExactBlock block(image);
  for (const LongPtr length : {k4G + block.length(), k4G * 3 + block.length()}) {
    PictureInfo info;
    EXPECT_EQ(GetPictureInfo(block.address(), length, 1, &info), NoImage) << length;
    EXPECT_EQ(Decode(GetPicture, block.address(), length, 1).rc, NoImage) << length;
  }
  ExpectNothingHeld(0, "pointer-wide lengths");
}
#endif

}  // namespace
