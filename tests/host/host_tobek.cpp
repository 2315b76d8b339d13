// Tobek under a real loader, and the whole road of a pack as a viewer walks it: Tobek tells the
// pack apart, lists it, answers one entry, extracts entries to memory and to files; Meran then
// decodes an extracted entry.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host_harness.h"
#include "kvr_fixtures.h"

using fixtures::Bytes;
using fixtures::Variant;

namespace {

const char* const kTobekExports[5] = {"GetPluginInfo", "IsSupported", "GetArchiveInfo", "GetFileInfo", "GetFile"};
const char* const kMeranExports[5] = {"GetPluginInfo", "IsSupported", "GetPictureInfo", "GetPicture", "GetPreview"};

constexpr size_t kRecord = 428;

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }

std::string EntryName(size_t index) {
  char name[16];
  std::snprintf(name, sizeof name, "%03u.KVR", static_cast<unsigned>(index));
  return name;
}

// A pack a viewer would meet: the first two images back to back (what detection through a handle
// needs), a gap, an entry that ends off the 4-byte grid, every variant, and a tail of padding.
struct Pack {
  fixtures::PackBuilder builder;
  std::vector<Bytes> images;
};

Pack MakeViewerPack() {
  Pack pack;
  pack.images = {fixtures::MakeImage(Variant::ShortPP, 16, 16, 1), fixtures::MakeImage(Variant::ShortDC, 20, 10, 2),
                 fixtures::MakeImage(Variant::Shortpp, 3, 3, 3), fixtures::MakeImage(Variant::Long8, 8, 8, 4),
                 fixtures::MakeImage(Variant::Long4, 6, 4, 5)};
  pack.builder.Add(pack.images[0]).Add(pack.images[1]).Gap(8).Add(pack.images[2]).AlignTo4();
  pack.builder.Add(pack.images[3]).Gap(4).Add(pack.images[4]).Gap(20);
  return pack;
}

// The record every listed entry must have.
Bytes WantRecord(size_t index, uint32_t position, uint32_t length) {
  Bytes record(kRecord, 0);
  std::memcpy(record.data(), "Tobek", 6);
  for (int i = 0; i < 4; ++i) {
    record[8 + i] = static_cast<uint8_t>(position >> (8 * i));
    record[12 + i] = record[16 + i] = static_cast<uint8_t>(length >> (8 * i));
  }
  const std::string name = EntryName(index);
  std::memcpy(&record[224], name.c_str(), name.size());
  return record;
}

HOST_CASE(TobekLoadsAndNamesItself) {
  host::Plugin tobek = host::LoadPlugin(context.tobekPath, kTobekExports);
  if (tobek.module == nullptr) return;
  const struct {
    int32_t index, want;
    const char* text;
  } cases[] = {{0, 5, "00AM"}, {1, 36, "Tobek - KVR extract library ver0.02"}, {2, 6, "*.KVR"},
               {3, 9, "KVR pack"}, {-1, 0, ""}};
  for (const auto& c : cases) {
    char text[64];
    std::memset(text, '#', sizeof text);
    const int32_t have = host::Invoke(tobek[1], "GetPluginInfo", c.index, text, 64);
    CHECK(have == c.want) << "GetPluginInfo(" << c.index << "): have " << have << ", want " << c.want;
    CHECK(std::memcmp(text, c.text, static_cast<size_t>(c.want)) == 0) << "index " << c.index;
  }
  host::UnloadPlugin(tobek);
}

HOST_CASE(TheWholeRoadOfAPack) {
  host::Plugin tobek = host::LoadPlugin(context.tobekPath, kTobekExports);
  host::Plugin meran = host::LoadPlugin(context.meranPath, kMeranExports);
  if (tobek.module == nullptr || meran.module == nullptr) return;
  const Pack pack = MakeViewerPack();
  const Bytes& packBytes = pack.builder.bytes();
  const auto& entries = pack.builder.entries();
  const std::string path = fixtures::ScratchPath("road.kvr");
  fixtures::WriteFileBytes(path, packBytes);

  // 1. Is it a pack? Through the viewer's handle, and through a 2 KiB head buffer.
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  CHECK(handle != INVALID_HANDLE_VALUE) << "cannot open the pack";
  CHECK(host::Invoke(tobek[2], "IsSupported", path.c_str(), handle) == 1) << "IsSupported with a handle";
  CHECK(GetFileSize(handle, nullptr) == packBytes.size()) << "the handle no longer works";
  CHECK(CloseHandle(handle)) << "the plug-in closed the viewer's handle";
  std::vector<uint8_t> head(2048, 0);
  std::copy(packBytes.begin(), packBytes.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(2048, packBytes.size())),
            head.begin());
  CHECK(host::Invoke(tobek[2], "IsSupported", path.c_str(), head.data()) == 1) << "IsSupported with a head buffer";

  // 2. The listing: every record, and the zero byte that ends the list.
  HLOCAL list = reinterpret_cast<HLOCAL>(0x5A5A5A5A);
  CHECK(host::Invoke(tobek[3], "GetArchiveInfo", path.c_str(), 0, 0, &list) == 0) << "GetArchiveInfo";
  const std::vector<uint8_t> records = host::TakeLocalBlock(list, "list block");
  CHECK(records.size() == kRecord * entries.size() + 1) << "list block of " << records.size() << " bytes";
  if (records.size() != kRecord * entries.size() + 1) return;
  for (size_t k = 0; k < entries.size(); ++k) {
    const Bytes want = WantRecord(k, entries[k].position, entries[k].length);
    CHECK(std::equal(want.begin(), want.end(), records.begin() + static_cast<std::ptrdiff_t>(k * kRecord)))
        << "record " << k << " differs";
  }
  CHECK(records.back() == 0) << "the list does not end with a zero byte";

  for (size_t k = 0; k < entries.size(); ++k) {
    // 3. One entry by name: the same record, byte for byte; case-insensitively with bit 7.
    std::string name = EntryName(k);
    uint8_t record[kRecord + 4];
    std::memset(record, 0xA5, sizeof record);
    CHECK(host::Invoke(tobek[4], "GetFileInfo", path.c_str(), 0, name.c_str(), 0, record) == 0) << name;
    CHECK(std::memcmp(record, &records[k * kRecord], kRecord) == 0) << name << ": not the listed record";
    CHECK(record[kRecord] == 0xA5) << "GetFileInfo wrote past the record";
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
    CHECK(host::Invoke(tobek[4], "GetFileInfo", path.c_str(), 0, name.c_str(), 0x80, record) == 0) << name;
    CHECK(std::memcmp(record, &records[k * kRecord], kRecord) == 0) << name << " without regard to case";

    // 4. Extract to memory at the listed position, and to a file.
    const uint32_t position = Le32(&records[k * kRecord + 8]);
    HLOCAL entry = reinterpret_cast<HLOCAL>(0x5A5A5A5A);
    host::ProgressLog log;
    CHECK(host::Invoke(tobek[5], "GetFile", path.c_str(), position, &entry, 0x0100, &host::RecordProgress,
                       host::LogData(&log)) == 0)
        << "GetFile to memory, entry " << k;
    CHECK(log.calls == (std::vector<int>{0, 1}) && log.denominator == 1) << "progress " << host::ToString(log.calls);
    const std::vector<uint8_t> extracted = host::TakeLocalBlock(entry, "entry block");
    CHECK(extracted == pack.images[k]) << "entry " << k << " extracted to memory differs";
    const std::string out = fixtures::ScratchPath("road-entry-" + std::to_string(k) + ".kvr");
    CHECK(host::Invoke(tobek[5], "GetFile", path.c_str(), position, out.c_str(), 0, nullptr, 0) == 0)
        << "GetFile to a file, entry " << k;
    CHECK(fixtures::ReadFileBytes(out) == pack.images[k]) << "entry " << k << " extracted to a file differs";

    // 5. Meran takes the extracted block as a viewer hands it on, and decodes what decoding the
    // image in place in the pack gives.
    CHECK(host::Invoke(meran[2], "IsSupported", "entry.kvr", extracted.data()) == 1) << "Meran IsSupported, entry " << k;
    HLOCAL info = nullptr, bits = nullptr, directInfo = nullptr, directBits = nullptr;
    CHECK(host::Invoke(meran[4], "GetPicture", extracted.data(), extracted.size(), 1, &info, &bits, nullptr, 0) == 0)
        << "Meran GetPicture on entry " << k;
    CHECK(host::Invoke(meran[4], "GetPicture", path.c_str(), position, 0, &directInfo, &directBits, nullptr, 0) == 0)
        << "Meran GetPicture in the pack at " << position;
    const fixtures::ExpectedBitmap want = fixtures::ReferenceDecode(pack.images[k]);
    const std::vector<uint8_t> pixels = host::TakeLocalBlock(bits, "pixel block");
    CHECK(host::TakeLocalBlock(info, "info block") == want.info) << "entry " << k << ": info block";
    CHECK(pixels == want.pixels) << "entry " << k << ": pixels";
    host::TakeLocalBlock(directInfo, "info block");
    CHECK(host::TakeLocalBlock(directBits, "pixel block") == pixels) << "entry " << k << ": decoded in place differs";
  }

  // Memory input lists the same records.
  HLOCAL memoryList = nullptr;
  CHECK(host::Invoke(tobek[3], "GetArchiveInfo", packBytes.data(), packBytes.size(), 1, &memoryList) == 0);
  CHECK(host::TakeLocalBlock(memoryList, "list block") == records) << "memory listing differs";
  CHECK(DeleteFileA(path.c_str())) << "the pack file is still open";
  host::UnloadPlugin(meran);
  host::UnloadPlugin(tobek);
}

HOST_CASE(TobekListsAPackAtAnOffset) {
  host::Plugin tobek = host::LoadPlugin(context.tobekPath, kTobekExports);
  if (tobek.module == nullptr) return;
  fixtures::PackBuilder pack;
  pack.Gap(1000).Add(fixtures::MakeImage(Variant::ShortPP, 16, 16)).Add(fixtures::MakeImage(Variant::ShortDC, 9, 3));
  const std::string path = fixtures::ScratchPath("offset.kvr");
  fixtures::WriteFileBytes(path, pack.bytes());
  HLOCAL list = nullptr;
  CHECK(host::Invoke(tobek[3], "GetArchiveInfo", path.c_str(), 1000, 0, &list) == 0);
  const std::vector<uint8_t> records = host::TakeLocalBlock(list, "list block");
  CHECK(records.size() == 2 * kRecord + 1);
  if (records.size() == 2 * kRecord + 1) {
    CHECK(Le32(&records[8]) == 1000 && Le32(&records[12]) == 774) << "positions are absolute";
    CHECK(Le32(&records[kRecord + 8]) == 1774);
  }
  HLOCAL none = reinterpret_cast<HLOCAL>(0x5A5A5A5A);
  CHECK(host::Invoke(tobek[3], "GetArchiveInfo", path.c_str(), 0, 0, &none) == 3) << "no image in the first window";
  CHECK(none == nullptr) << "GetArchiveInfo leaves null on failure";
  host::UnloadPlugin(tobek);
}

HOST_CASE(TobekExtractsAsViewersDo) {
  host::Plugin tobek = host::LoadPlugin(context.tobekPath, kTobekExports);
  if (tobek.module == nullptr) return;
  const Pack pack = MakeViewerPack();
  const auto& entries = pack.builder.entries();
  const std::string path = fixtures::ScratchPath("extract.kvr");
  fixtures::WriteFileBytes(path, pack.builder.bytes());
  const uint32_t position = entries[3].position;

  // Into an existing folder, as viewers call it: the entry appears there under its listed name,
  // whether or not the folder ends with a separator.
  const std::string folder = fixtures::ScratchPath("into");
  CreateDirectoryA(folder.c_str(), nullptr);
  for (const std::string& dest : {folder, folder + "\\"}) {
    const std::string target = folder + "\\003.KVR";
    DeleteFileA(target.c_str());
    CHECK(host::Invoke(tobek[5], "GetFile", path.c_str(), position, dest.c_str(), 0, nullptr, 0) == 0) << dest;
    CHECK(fixtures::FileExists(target) && fixtures::ReadFileBytes(target) == pack.images[3]) << "into " << dest;
  }

  // A folder that does not exist: 6, and nothing is left open.
  const std::string missing = fixtures::ScratchPath("no-such-folder") + "\\out.kvr";
  CHECK(host::Invoke(tobek[5], "GetFile", path.c_str(), position, missing.c_str(), 0, nullptr, 0) == 6);

  // An existing file is replaced, not appended to or overlaid.
  const std::string existing = fixtures::ScratchPath("existing.kvr");
  fixtures::WriteFileBytes(existing, Bytes(5000, 'x'));
  CHECK(host::Invoke(tobek[5], "GetFile", path.c_str(), position, existing.c_str(), 0, nullptr, 0) == 0);
  CHECK(fixtures::ReadFileBytes(existing) == pack.images[3]) << "the existing file was not replaced";

  // Cancelled at the first progress call: nothing is created.
  const std::string cancelled = fixtures::ScratchPath("cancelled.kvr");
  host::ProgressLog log;
  log.stopAt = 0;
  CHECK(host::Invoke(tobek[5], "GetFile", path.c_str(), position, cancelled.c_str(), 0, &host::RecordProgress,
                     host::LogData(&log)) == 1);
  CHECK(!fixtures::FileExists(cancelled) && log.calls.size() == 1) << "cancel at the first call";

  // A position that holds no image.
  HLOCAL block = reinterpret_cast<HLOCAL>(0x5A5A5A5A);
  CHECK(host::Invoke(tobek[5], "GetFile", path.c_str(), position + 4, &block, 0x0100, nullptr, 0) == 6);
  CHECK(block == reinterpret_cast<HLOCAL>(0x5A5A5A5A)) << "variable written on failure";

  CHECK(DeleteFileA(path.c_str())) << "the pack file is still open";
  host::UnloadPlugin(tobek);
}

}  // namespace
