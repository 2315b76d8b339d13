// The wide exports beside the ANSI ones, and a `len` as wide as a pointer: the same answers for
// the same input, records in the wide layout, names the ANSI code page could not spell, a name
// that is no UTF-16 at all, and offsets and lengths a 32-bit number cannot hold.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "entry_name.h"
#include "tobek_test_support.h"

using fixtures::Bytes;
using fixtures::MakeImage;
using fixtures::PackBuilder;
using fixtures::Variant;
using tobek_test::ExactBlock;
using tobek_test::ExpectNothingHeld;

namespace {

using host_blocks::kFileInput;
using host_blocks::kFileToFile;
using host_blocks::kFileToMemory;
using host_blocks::kMemoryInput;
using host_blocks::kMemoryToMemory;

const WideChar* Wide(const std::u16string& text) { return text.c_str(); }

// A PP 16x16, a DC 4x4 and a long 4-bit 6x2, back to back, and a tail of filler.
PackBuilder ThreeImages() {
  return PackBuilder()
      .Add(MakeImage(Variant::ShortPP, 16, 16, 1))
      .Add(MakeImage(Variant::ShortDC, 4, 4, 2))
      .Add(MakeImage(Variant::Long4, 6, 2, 3))
      .Gap(40);
}

// Cyrillic and Japanese: "пакет-パック.kvr", a name no Western code page can spell.
const std::string kUnicodePack = "\xD0\xBF\xD0\xB0\xD0\xBA\xD0\xB5\xD1\x82-\xE3\x83\x91\xE3\x83\x83\xE3\x82\xAF.kvr";

// A record of the ANSI layout turned into the wide layout: the same numbers and name.
Bytes WideOf(const Bytes& record, uint32_t index) {
  const fixtures::FileInfoLayout& a = fixtures::kFileInfo;
  return fixtures::ListedRecord(fixtures::kFileInfoW,
                                static_cast<uint32_t>(fixtures::ReadLe(&record[a.position], a.numberWidth)),
                                static_cast<uint32_t>(fixtures::ReadLe(&record[a.compsize], a.numberWidth)), index);
}

struct Listing {
  int32_t rc;
  std::vector<Bytes> records;
};

Listing ListAnsi(const char* buf, LongPtr len, uint32_t flag) {
  HLOCAL list = tobek_test::Marker();
  Listing out{GetArchiveInfo(buf, len, flag, &list), {}};
  if (out.rc == Ok) out.records = tobek_test::RecordsOf(tobek_test::TakeBlock(list));
  else EXPECT_EQ(list, nullptr);
  return out;
}

Listing ListWide(const WideChar* buf, LongPtr len, uint32_t flag) {
  HLOCAL list = tobek_test::Marker();
  Listing out{GetArchiveInfoW(buf, len, flag, &list), {}};
  if (out.rc == Ok) out.records = tobek_test::RecordsOf(tobek_test::TakeBlock(list), fixtures::kFileInfoW.size);
  else EXPECT_EQ(list, nullptr);
  return out;
}

TEST(WideExports, ListTheSameEntriesInWideRecords) {
  const PackBuilder pack = ThreeImages();
  const std::string atZero = tobek_test::FileWith("wide-list.kvr", pack.bytes());
  const std::string at1000 = tobek_test::FileWith("wide-list-1000.kvr", pack.bytes(), 1000);
  const std::string unicode = tobek_test::FileWith(kUnicodePack, pack.bytes());
  const std::string empty = tobek_test::FileWith("wide-none.kvr", Bytes(600, 0xEE));
  const ExactBlock block(pack.bytes());
  const struct {
    const char* why;
    std::string path;  // file input when not empty, else memory input
    int32_t offset;
    size_t entries;
  } cases[] = {
      {"a file", atZero, 0, 3},
      {"a pack 1000 bytes into a file", at1000, 1000, 3},
      {"a file named in Cyrillic and Japanese", unicode, 0, 3},
      {"memory input", "", 0, 3},
      {"a file without an image", empty, 0, 0},
      {"a file that does not exist", fixtures::ScratchPath("wide-missing.kvr"), 0, 0},
  };
  for (const auto& c : cases) {
    const bool memory = c.path.empty();
    const std::u16string widePath = fixtures::Utf16(c.path);
    const Listing ansi = memory ? ListAnsi(block.address(), block.length(), kMemoryInput)
                                : ListAnsi(c.path.c_str(), c.offset, kFileInput);
    const Listing wide = memory ? ListWide(reinterpret_cast<const WideChar*>(block.data()), block.length(), kMemoryInput)
                                : ListWide(Wide(widePath), c.offset, kFileInput);
    EXPECT_EQ(wide.rc, ansi.rc) << c.why;
    ASSERT_EQ(ansi.records.size(), c.entries) << c.why;
    ASSERT_EQ(wide.records.size(), c.entries) << c.why;
    for (uint32_t k = 0; k < c.entries; ++k) {
      const fixtures::PackEntryAt& e = pack.entries()[k];
      EXPECT_EQ(ansi.records[k], tobek_test::ExpectedRecord(e.position + static_cast<uint32_t>(c.offset), e.length, k))
          << c.why << ": record " << k;
      EXPECT_EQ(wide.records[k], WideOf(ansi.records[k], k)) << c.why << ": wide record " << k;
    }
    ExpectNothingHeld(0, c.why);
  }
}

TEST(WideExports, AnswerOneEntryByTheSameNamesAsTheAnsiForm) {
  const std::string path = tobek_test::FileWith("wide-info.kvr", ThreeImages().bytes());
  const std::u16string widePath = fixtures::Utf16(path);
  const struct {
    const char* name;
    uint32_t flag;
  } cases[] = {{"000.KVR", 0}, {"002.KVR", 0}, {"003.KVR", 0}, {"001.kvr", 0}, {"001.kvr", 0x80},
               {"001.KVRtail", 0}, {" -1.KVR", 0}, {"abc.KVR", 0}, {"01.KVR", 0}, {"1000.KVR", 0}};
  for (const auto& c : cases) {
    const std::string why = std::string(c.name) + " with flag " + std::to_string(c.flag);
    fileInfo ansi;
    fileInfoW wide;
    std::memset(&ansi, tobek_test::kMarkerByte, sizeof ansi);
    std::memset(&wide, tobek_test::kMarkerByte, sizeof wide);
    const int32_t ansiRc = GetFileInfo(path.c_str(), 0, c.name, c.flag, &ansi);
    const int32_t wideRc = GetFileInfoW(Wide(widePath), 0, Wide(fixtures::Utf16(c.name)), c.flag, &wide);
    EXPECT_EQ(wideRc, ansiRc) << why;
    const Bytes ansiBytes(reinterpret_cast<const uint8_t*>(&ansi), reinterpret_cast<const uint8_t*>(&ansi + 1));
    const Bytes wideBytes(reinterpret_cast<const uint8_t*>(&wide), reinterpret_cast<const uint8_t*>(&wide + 1));
    if (ansiRc == Ok) {
      int64_t index = 0;
      ASSERT_EQ(ParseEntryName(c.name, (c.flag & 0x80) != 0, &index), Reason::Done);
      EXPECT_EQ(wideBytes, WideOf(ansiBytes, static_cast<uint32_t>(index))) << why;
    } else {
      EXPECT_EQ(wideBytes, Bytes(sizeof wide, 0)) << why << ": the wide record holds zeros";
    }
    ExpectNothingHeld(0, why);
  }
}

TEST(WideExports, ExtractFromAndIntoFoldersNamedOutsideTheAnsiCodePage) {
  const PackBuilder pack = ThreeImages();
  const std::string packPath = tobek_test::FileWith(kUnicodePack, pack.bytes());
  const std::string folder = fixtures::ScratchPath("\xE5\x87\xBA\xE5\x8A\x9B-\xD0\xB2\xD1\x8B\xD0\xB2\xD0\xBE\xD0\xB4");  // 出力-вывод
  mkdir(folder.c_str(), 0777);
  const std::u16string widePack = fixtures::Utf16(packPath);
  const fixtures::PackEntryAt& second = pack.entries()[1];
  const Bytes want(pack.bytes().begin() + second.position, pack.bytes().begin() + second.position + second.length);

  // Into the folder, under the entry's listed name.
  std::u16string dest = fixtures::Utf16(folder);
  const std::string listed = folder + "/001.KVR";
  std::remove(listed.c_str());
  ASSERT_EQ(GetFileW(Wide(widePack), second.position, &dest[0], kFileToFile, nullptr, 0), Ok);
  EXPECT_EQ(fixtures::ReadFileBytes(listed), want);
  // To a file of a name of its own, and to memory.
  std::u16string file = fixtures::Utf16(folder + "/\xE7\xB5\xB5.kvr");  // 絵.kvr
  ASSERT_EQ(GetFileW(Wide(widePack), second.position, &file[0], kFileToFile, nullptr, 0), Ok);
  EXPECT_EQ(fixtures::ReadFileBytes(folder + "/\xE7\xB5\xB5.kvr"), want);
  HLOCAL block = tobek_test::Marker();
  ASSERT_EQ(GetFileW(Wide(widePack), second.position, reinterpret_cast<WideChar*>(&block), kFileToMemory, nullptr, 0), Ok);
  EXPECT_EQ(tobek_test::TakeBlock(block), want);
  ExpectNothingHeld(0, "wide extraction");
}

TEST(WideExports, ANameWithAnUnpairedSurrogateIsAFileThatCannotBeOpened) {
  const PackBuilder pack = ThreeImages();
  const std::string path = tobek_test::FileWith("wide-surrogate.kvr", pack.bytes());
  const std::u16string good = fixtures::Utf16(path);
  for (const std::u16string& bad : {good + u'\xD800', good + u'\xDC00' + u"x", std::u16string(u"\xDBFF") + good}) {
    HLOCAL list = tobek_test::Marker();
    EXPECT_EQ(GetArchiveInfoW(Wide(bad), 0, kFileInput, &list), FileError);
    EXPECT_EQ(list, nullptr);
    fileInfoW record;
    EXPECT_EQ(GetFileInfoW(Wide(bad), 0, u"000.KVR", kFileInput, &record), FileError);
    HLOCAL block = tobek_test::Marker();
    EXPECT_EQ(GetFileW(Wide(bad), 0, reinterpret_cast<WideChar*>(&block), kFileToMemory, nullptr, 0), FileError);
    EXPECT_EQ(block, tobek_test::Marker());
    std::u16string badDest = bad;
    EXPECT_EQ(GetFileW(Wide(good), 0, &badDest[0], kFileToFile, nullptr, 0), FileError);
    // The far look opens the file by its name: a head whose offset word points past 1792.
    Bytes head(1822, 0);
    fixtures::PutBe32(head, 0, 1800);
    const ExactBlock headBlock(head);
    EXPECT_EQ(IsSupportedW(Wide(bad), reinterpret_cast<uintptr_t>(headBlock.data())), 0);
    ExpectNothingHeld(0, "an unpaired surrogate");
  }
}

TEST(WideExports, GetPluginInfoWCountsWideCharacters) {
  const struct {
    int32_t index, size, want;
    const char16_t* text;
  } cases[] = {{0, 64, 5, u"00AM"}, {1, 64, 36, u"Tobek - KVR extract library ver0.02"},
               {3, 9, 9, u"KVR pack"}, {3, 4, 4, u"KVR "}, {0, 0, 0, u""}, {4, 64, 0, u""}, {0, -1, 0, u""}};
  for (const auto& c : cases) {
    WideChar text[66];
    std::fill(std::begin(text), std::end(text), u'#');
    EXPECT_EQ(GetPluginInfoW(c.index, text, c.size), c.want) << c.index << "/" << c.size;
    EXPECT_EQ(std::u16string(text, static_cast<size_t>(c.want)),
              std::u16string(c.text, std::min<size_t>(std::char_traits<char16_t>::length(c.text) + 1, c.want)))
        << c.index << "/" << c.size;
    EXPECT_EQ(text[c.want], u'#') << c.index << "/" << c.size << ": wrote past the count";
  }
}

#if PLUGIN_LAYOUT_64
// A 64-bit host's `len` is read at its full width: an offset or a length past 32 bits is never
// cut down to a small number that would name real data.
TEST(PointerWideLength, IsNeverCutToThirtyTwoBits) {
  const PackBuilder pack = ThreeImages();
  const std::string path = tobek_test::FileWith("wide-len.kvr", pack.bytes());
  const LongPtr k4G = LongPtr{1} << 32;
  const ExactBlock block(pack.bytes());
  // File offsets: 2^32 would become 0, where the pack is; 2^31 and negative ones are beyond any
  // file we read, as for a 32-bit host.
  for (const LongPtr offset : {k4G, k4G + 774, LongPtr{1} << 31, LongPtr{-4}, -(LongPtr{1} << 40)}) {
    const std::string why = "offset " + std::to_string(offset);
    HLOCAL list = tobek_test::Marker();
    EXPECT_EQ(GetArchiveInfo(path.c_str(), offset, kFileInput, &list), NoImage) << why;
    fileInfo record;
    EXPECT_EQ(GetFileInfo(path.c_str(), offset, "000.KVR", kFileInput, &record), NoImage) << why;
    HLOCAL entry = tobek_test::Marker();
    EXPECT_EQ(GetFile(path.c_str(), offset, reinterpret_cast<char*>(&entry), kFileToMemory, nullptr, 0), FileError) << why;
    EXPECT_EQ(entry, tobek_test::Marker()) << why;
  }
  // Memory lengths of 4 GiB or more lie beyond 32-bit positions: refused as too short, never
  // read as the length's low 32 bits (here the block's real length).
  for (const LongPtr length : {k4G + block.length(), k4G * 16 + block.length()}) {
    const std::string why = "length " + std::to_string(length);
    HLOCAL list = tobek_test::Marker();
    EXPECT_EQ(GetArchiveInfo(block.address(), length, kMemoryInput, &list), NoImage) << why;
    fileInfo record;
    EXPECT_EQ(GetFileInfo(block.address(), length, "000.KVR", kMemoryInput, &record), NoImage) << why;
    HLOCAL entry = tobek_test::Marker();
    EXPECT_EQ(GetFile(block.address(), length, reinterpret_cast<char*>(&entry), kMemoryToMemory, nullptr, 0), NoImage)
        << why;
  }
  ExpectNothingHeld(0, "pointer-wide lengths");
}
#endif

}  // namespace
