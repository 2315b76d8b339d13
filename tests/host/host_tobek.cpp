// Tobek under a real loader, and the whole road of a pack as a viewer walks it: Tobek tells the
// pack apart, lists it, answers one entry, extracts entries to memory and to files; Meran then
// decodes an extracted entry. Every case runs in the form of the run (ANSI or wide) and reads the
// records in the layout of that form and of the build's width.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host_harness.h"
#include "kvr_fixtures.h"
#include "record_layout.h"

using fixtures::Bytes;
using fixtures::Variant;

namespace {

const char* const kTobekExports[5] = {"GetPluginInfo", "IsSupported", "GetArchiveInfo", "GetFileInfo", "GetFile"};
const char* const kMeranExports[5] = {"GetPluginInfo", "IsSupported", "GetPictureInfo", "GetPicture", "GetPreview"};

// The listing record of the run's form, in this build's width.
const fixtures::FileInfoLayout& RecordLayout(host::Form form) {
  return form == host::Form::Wide ? fixtures::kFileInfoW : fixtures::kFileInfo;
}

std::string EntryName(size_t index) {
  char name[16];
  std::snprintf(name, sizeof name, "%03u.KVR", static_cast<unsigned>(index));
  return name;
}

// A record as an answer: what it says, whatever its layout.
std::string RecordAnswer(const fixtures::FileInfoLayout& layout, const uint8_t* record) {
  return std::string(reinterpret_cast<const char*>(record)) + " " +
         std::to_string(fixtures::ReadLe(record + layout.position, layout.numberWidth)) + " " +
         std::to_string(fixtures::ReadLe(record + layout.compsize, layout.numberWidth)) + " " +
         std::to_string(fixtures::ReadLe(record + layout.filesize, layout.numberWidth)) + " " +
         fixtures::RecordName(layout, record);
}

std::string ListingAnswer(int32_t rc, const fixtures::FileInfoLayout& layout, const std::vector<uint8_t>& list) {
  std::string answer = std::to_string(rc);
  for (size_t at = 0; at + layout.size < list.size(); at += layout.size) answer += "; " + RecordAnswer(layout, &list[at]);
  return answer;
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

// The listing through the run's export, checked against the pack's entries record by record.
std::vector<uint8_t> CheckedListing(const host::Plugin& tobek, host::Form form, const void* buf, size_t len,
                                    uint32_t flag, const fixtures::PackBuilder& pack, uint32_t shift,
                                    const std::string& what) {
  const fixtures::FileInfoLayout& layout = RecordLayout(form);
  HLOCAL list = reinterpret_cast<HLOCAL>(0x5A5A5A5A);
  const int32_t rc = host::Invoke(tobek[3], "GetArchiveInfo", buf, len, flag, &list);
  CHECK(rc == 0) << what << ": GetArchiveInfo " << rc;
  if (rc != 0) return {};
  const std::vector<uint8_t> records = host::TakeLocalBlock(list, "list block");
  const auto& entries = pack.entries();
  CHECK(records.size() == layout.size * entries.size() + 1) << what << ": list block of " << records.size() << " bytes";
  if (records.size() != layout.size * entries.size() + 1) return records;
  for (size_t k = 0; k < entries.size(); ++k) {
    const Bytes want = fixtures::ListedRecord(layout, entries[k].position + shift, entries[k].length, static_cast<uint32_t>(k));
    CHECK(std::equal(want.begin(), want.end(), records.begin() + static_cast<std::ptrdiff_t>(k * layout.size)))
        << what << ": record " << k << " differs";
  }
  CHECK(records.back() == 0) << what << ": the list does not end with a zero byte";
  host::Answer(what, ListingAnswer(rc, layout, records));
  return records;
}

HOST_CASE(TobekLoadsAndNamesItself) {
  host::Plugin tobek = host::LoadPlugin(context.tobekPath, kTobekExports, context.form);
  if (tobek.module == nullptr) return;
  const struct {
    int32_t index, want;
    const char* text;
  } cases[] = {{0, 5, "00AM"}, {1, 36, "Tobek - KVR extract library ver0.02"}, {2, 6, "*.KVR"},
               {3, 9, "KVR pack"}, {-1, 0, ""}};
  for (const auto& c : cases) {
    std::vector<uint8_t> text(128, '#');
    const int32_t have = host::Invoke(tobek[1], "GetPluginInfo", c.index, text.data(), 64);
    CHECK(have == c.want) << "GetPluginInfo(" << c.index << "): have " << have << ", want " << c.want;
    const std::string copied = host::Narrow(text, context.form, static_cast<size_t>(std::max(have, 0)));
    CHECK(copied == (std::string(c.text) + '\0').substr(0, copied.size())) << "index " << c.index;
    host::Answer("GetPluginInfo " + std::to_string(c.index), std::to_string(have) + " " + copied);
  }
  host::UnloadPlugin(tobek);
}

HOST_CASE(TheWholeRoadOfAPack) {
  host::Plugin tobek = host::LoadPlugin(context.tobekPath, kTobekExports, context.form);
  host::Plugin meran = host::LoadPlugin(context.meranPath, kMeranExports, context.form);
  if (tobek.module == nullptr || meran.module == nullptr) return;
  const fixtures::FileInfoLayout& layout = RecordLayout(context.form);
  const Pack pack = MakeViewerPack();
  const Bytes& packBytes = pack.builder.bytes();
  const auto& entries = pack.builder.entries();
  const std::string file = fixtures::ScratchPath("road.kvr");
  fixtures::WriteFileBytes(file, packBytes);
  const host::HostString path(context.form, file);

  // 1. Is it a pack? Through the viewer's handle, and through a 2 KiB head buffer.
  HANDLE handle = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  CHECK(handle != INVALID_HANDLE_VALUE) << "cannot open the pack";
  const int32_t throughHandle = host::Invoke(tobek[2], "IsSupported", path.data(), handle);
  CHECK(throughHandle == 1) << "IsSupported with a handle";
  CHECK(GetFileSize(handle, nullptr) == packBytes.size()) << "the handle no longer works";
  CHECK(CloseHandle(handle)) << "the plug-in closed the viewer's handle";
  std::vector<uint8_t> head(2048, 0);
  std::copy(packBytes.begin(), packBytes.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(2048, packBytes.size())),
            head.begin());
  const int32_t fromHead = host::Invoke(tobek[2], "IsSupported", path.data(), head.data());
  CHECK(fromHead == 1) << "IsSupported with a head buffer";
  host::Answer("IsSupported", std::to_string(throughHandle) + " " + std::to_string(fromHead));

  // 2. The listing: every record, and the zero byte that ends the list.
  const std::vector<uint8_t> records = CheckedListing(tobek, context.form, path.data(), 0, 0, pack.builder, 0, "file listing");
  if (records.size() != layout.size * entries.size() + 1) return;

  for (size_t k = 0; k < entries.size(); ++k) {
    // 3. One entry by name: the same record, byte for byte; case-insensitively with bit 7.
    std::string name = EntryName(k);
    std::vector<uint8_t> record(layout.size + 4, 0xA5);
    int32_t rc = host::Invoke(tobek[4], "GetFileInfo", path.data(), 0, host::HostString(context.form, name).data(), 0,
                              record.data());
    CHECK(rc == 0) << name;
    CHECK(std::memcmp(record.data(), &records[k * layout.size], layout.size) == 0) << name << ": not the listed record";
    CHECK(record[layout.size] == 0xA5) << "GetFileInfo wrote past the record";
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
    const int32_t lower = host::Invoke(tobek[4], "GetFileInfo", path.data(), 0, host::HostString(context.form, name).data(),
                                       0x80, record.data());
    CHECK(lower == 0) << name;
    CHECK(std::memcmp(record.data(), &records[k * layout.size], layout.size) == 0) << name << " without regard to case";
    host::Answer("GetFileInfo " + name, std::to_string(rc) + " " + std::to_string(lower) + " " + RecordAnswer(layout, record.data()));

    // 4. Extract to memory at the listed position, and to a file.
    const uint64_t position = fixtures::ReadLe(&records[k * layout.size + layout.position], layout.numberWidth);
    HLOCAL entry = reinterpret_cast<HLOCAL>(0x5A5A5A5A);
    host::ProgressLog log;
    rc = host::Invoke(tobek[5], "GetFile", path.data(), position, &entry, 0x0100, &host::RecordProgress,
                      host::LogData(&log));
    CHECK(rc == 0) << "GetFile to memory, entry " << k;
    CHECK(log.calls == (std::vector<int>{0, 1}) && log.denominator == 1) << "progress " << host::ToString(log.calls);
    const std::vector<uint8_t> extracted = host::TakeLocalBlock(entry, "entry block");
    CHECK(extracted == pack.images[k]) << "entry " << k << " extracted to memory differs";
    const std::string out = fixtures::ScratchPath("road-entry-" + std::to_string(k) + ".kvr");
    host::HostString outPath(context.form, out);
    const int32_t toFile = host::Invoke(tobek[5], "GetFile", path.data(), position, outPath.mutableData(), 0, nullptr, 0);
    CHECK(toFile == 0) << "GetFile to a file, entry " << k;
    const Bytes written = fixtures::ReadFileBytes(out);
    CHECK(written == pack.images[k]) << "entry " << k << " extracted to a file differs";
    host::Answer("GetFile " + std::to_string(k), std::to_string(rc) + " " + host::Digest(extracted) + " " +
                                                     std::to_string(toFile) + " " + host::Digest(written));

    // 5. Meran takes the extracted block as a viewer hands it on, and decodes what decoding the
    // image in place in the pack gives.
    CHECK(host::Invoke(meran[2], "IsSupported", host::HostString(context.form, "entry.kvr").data(), extracted.data()) == 1)
        << "Meran IsSupported, entry " << k;
    HLOCAL info = nullptr, bits = nullptr, directInfo = nullptr, directBits = nullptr;
    CHECK(host::Invoke(meran[4], "GetPicture", extracted.data(), extracted.size(), 1, &info, &bits, nullptr, 0) == 0)
        << "Meran GetPicture on entry " << k;
    CHECK(host::Invoke(meran[4], "GetPicture", path.data(), position, 0, &directInfo, &directBits, nullptr, 0) == 0)
        << "Meran GetPicture in the pack at " << position;
    const fixtures::ExpectedBitmap want = fixtures::ReferenceDecode(pack.images[k]);
    const std::vector<uint8_t> pixels = host::TakeLocalBlock(bits, "pixel block");
    CHECK(host::TakeLocalBlock(info, "info block") == want.info) << "entry " << k << ": info block";
    CHECK(pixels == want.pixels) << "entry " << k << ": pixels";
    host::TakeLocalBlock(directInfo, "info block");
    CHECK(host::TakeLocalBlock(directBits, "pixel block") == pixels) << "entry " << k << ": decoded in place differs";
  }

  // Memory input lists the same records.
  const std::vector<uint8_t> fromMemory =
      CheckedListing(tobek, context.form, packBytes.data(), packBytes.size(), 1, pack.builder, 0, "memory listing");
  CHECK(fromMemory == records) << "memory listing differs";
  CHECK(DeleteFileA(file.c_str())) << "the pack file is still open";
  host::UnloadPlugin(meran);
  host::UnloadPlugin(tobek);
}

HOST_CASE(TobekListsAPackAtAnOffset) {
  host::Plugin tobek = host::LoadPlugin(context.tobekPath, kTobekExports, context.form);
  if (tobek.module == nullptr) return;
  fixtures::PackBuilder pack;
  pack.Add(fixtures::MakeImage(Variant::ShortPP, 16, 16)).Add(fixtures::MakeImage(Variant::ShortDC, 9, 3));
  const std::string file = fixtures::ScratchFileWith("offset.kvr", pack.bytes(), 1000);
  const host::HostString path(context.form, file);
  // Positions are absolute: the records are those of the pack with every position moved by 1000.
  CheckedListing(tobek, context.form, path.data(), 1000, 0, pack, 1000, "pack at 1000");
  HLOCAL none = reinterpret_cast<HLOCAL>(0x5A5A5A5A);
  const int32_t rc = host::Invoke(tobek[3], "GetArchiveInfo", path.data(), 0, 0, &none);
  CHECK(rc == 3) << "no image in the first window";
  CHECK(none == nullptr) << "GetArchiveInfo leaves null on failure";
  host::Answer("from 0", std::to_string(rc));
  host::UnloadPlugin(tobek);
}

// A host that looks entries up by the names the listing gave it reaches every entry, from
// 1000.KVR on too; names of four digits that the listing never gives are refused as before.
HOST_CASE(TobekAnswersEveryListedNameFrom1000On) {
  host::Plugin tobek = host::LoadPlugin(context.tobekPath, kTobekExports, context.form);
  if (tobek.module == nullptr) return;
  fixtures::PackBuilder pack;
  for (uint32_t k = 0; k < 1002; ++k) pack.Add(fixtures::MakeImage(Variant::ShortDC, 1, 1, k + 1));
  pack.Gap(32);
  const std::string file = fixtures::ScratchFileWith("thousand.kvr", pack.bytes());
  const host::HostString path(context.form, file);
  const fixtures::FileInfoLayout& layout = RecordLayout(context.form);
  HLOCAL list = nullptr;
  CHECK(host::Invoke(tobek[3], "GetArchiveInfo", path.data(), 0, 0, &list) == 0) << "GetArchiveInfo";
  const std::vector<uint8_t> listed = list != nullptr ? host::TakeLocalBlock(list, "list block") : std::vector<uint8_t>();
  CHECK(listed.size() == 1002 * layout.size + 1) << "list block of " << listed.size() << " bytes";
  const struct {
    const char* name;
    uint32_t flag;
    int32_t want;
    int entry;  // whose record is answered, on 0
  } cases[] = {{"1000.KVR", 0, 0, 1000},      {"1001.kvr", 0x80, 0, 1001}, {"999.KVR", 0, 0, 999},
               {"1002.KVR", 0, 3, -1},        {"4294968296.KVR", 0, 3, -1}, {"01000.KVR", 0, 8, -1},
               {"1000.KV", 0, 8, -1},         {"1000xKVR", 0, 8, -1},       {"1000.kvr", 0, 8, -1}};
  for (const auto& c : cases) {
    const host::HostString name(context.form, c.name);
    std::vector<uint8_t> record(layout.size, 0xA5);
    const int32_t rc = host::Invoke(tobek[4], "GetFileInfo", path.data(), 0, name.data(), c.flag, record.data());
    CHECK(rc == c.want) << c.name << ": " << rc;
    if (c.want == 0 && listed.size() > (c.entry + 1) * layout.size) {
      CHECK(std::equal(record.begin(), record.end(), listed.begin() + static_cast<std::ptrdiff_t>(c.entry * layout.size)))
          << c.name << ": not the listed record";
    } else {
      CHECK(std::all_of(record.begin(), record.end(), [](uint8_t b) { return b == 0; })) << c.name << ": not zeros";
    }
    host::Answer(c.name, std::to_string(rc) + " " + (rc == 0 ? RecordAnswer(layout, record.data()) : std::string()));
  }
  host::UnloadPlugin(tobek);
}

HOST_CASE(TobekExtractsAsViewersDo) {
  host::Plugin tobek = host::LoadPlugin(context.tobekPath, kTobekExports, context.form);
  if (tobek.module == nullptr) return;
  const Pack pack = MakeViewerPack();
  const auto& entries = pack.builder.entries();
  const std::string file = fixtures::ScratchPath("extract.kvr");
  fixtures::WriteFileBytes(file, pack.builder.bytes());
  const host::HostString path(context.form, file);
  const uint32_t position = entries[3].position;

  // Into an existing folder, as viewers call it: the entry appears there under its listed name,
  // whether or not the folder ends with a separator.
  const std::string folder = fixtures::ScratchPath("into");
  CreateDirectoryA(folder.c_str(), nullptr);
  for (const std::string& dest : {folder, folder + "\\"}) {
    const std::string target = folder + "\\003.KVR";
    DeleteFileA(target.c_str());
    host::HostString destPath(context.form, dest);
    const int32_t rc = host::Invoke(tobek[5], "GetFile", path.data(), position, destPath.mutableData(), 0, nullptr, 0);
    CHECK(rc == 0) << dest;
    const bool there = fixtures::FileExists(target);
    CHECK(there && fixtures::ReadFileBytes(target) == pack.images[3]) << "into " << dest;
    host::Answer(dest.back() == '\\' ? "into a folder\\" : "into a folder", std::to_string(rc) + " " + std::to_string(there));
  }

  // A folder that does not exist: 6, and nothing is left open.
  host::HostString missing(context.form, fixtures::ScratchPath("no-such-folder") + "\\out.kvr");
  const int32_t missingRc = host::Invoke(tobek[5], "GetFile", path.data(), position, missing.mutableData(), 0, nullptr, 0);
  CHECK(missingRc == 6);

  // An existing file is replaced, not appended to or overlaid.
  const std::string existing = fixtures::ScratchPath("existing.kvr");
  fixtures::WriteFileBytes(existing, Bytes(5000, 'x'));
  host::HostString existingPath(context.form, existing);
  const int32_t replaced = host::Invoke(tobek[5], "GetFile", path.data(), position, existingPath.mutableData(), 0, nullptr, 0);
  CHECK(replaced == 0);
  CHECK(fixtures::ReadFileBytes(existing) == pack.images[3]) << "the existing file was not replaced";

  // Cancelled at the first progress call: nothing is created.
  const std::string cancelled = fixtures::ScratchPath("cancelled.kvr");
  host::HostString cancelledPath(context.form, cancelled);
  host::ProgressLog log;
  log.stopAt = 0;
  const int32_t cancelRc = host::Invoke(tobek[5], "GetFile", path.data(), position, cancelledPath.mutableData(), 0,
                                        &host::RecordProgress, host::LogData(&log));
  CHECK(cancelRc == 1);
  CHECK(!fixtures::FileExists(cancelled) && log.calls.size() == 1) << "cancel at the first call";

  // A position that holds no image.
  HLOCAL block = reinterpret_cast<HLOCAL>(0x5A5A5A5A);
  const int32_t noImage = host::Invoke(tobek[5], "GetFile", path.data(), position + 4, &block, 0x0100, nullptr, 0);
  CHECK(noImage == 6);
  CHECK(block == reinterpret_cast<HLOCAL>(0x5A5A5A5A)) << "variable written on failure";
  host::Answer("failures", std::to_string(missingRc) + " " + std::to_string(replaced) + " " + std::to_string(cancelRc) +
                               " " + std::to_string(noImage));

  CHECK(DeleteFileA(file.c_str())) << "the pack file is still open";
  host::UnloadPlugin(tobek);
}

}  // namespace
