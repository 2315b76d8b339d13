#include "core/pack.h"

#include <cstring>

#include "core/file_bytes.h"
#include "core/json.h"
#include "core/report.h"

namespace kvr {

namespace {

// As much of the head of a file as a viewer shows IsSupported; Tobek reads up to 1822 bytes.
constexpr size_t kHeadBytes = 2048;
// Meran's IsSupported reads this many bytes of the head.
constexpr size_t kHeaderProbe = 16;

// True when Meran's IsSupported takes the bytes at `at` (zeros past `bytes`' end) for the start
// of a picture; `header` then holds its first 16 bytes.
bool MeranTakes(const Meran& meran, const std::string& path, const Bytes& bytes, size_t at, Bytes* header) {
  header->assign(kHeaderProbe, 0);
  if (at >= bytes.size()) return false;
  const size_t count = bytes.size() - at < kHeaderProbe ? bytes.size() - at : kHeaderProbe;
  std::memcpy(header->data(), bytes.data() + at, count);
  return meran.isSupported(path.c_str(), reinterpret_cast<uintptr_t>(header->data())) == 1;
}

// Where a walk would look for the picture after byte `end`: there and 4, 8, 12 bytes on, then,
// when `end` is not a multiple of 4, the next four multiples of 4.
std::vector<uint64_t> NextPictureCandidates(uint64_t end) {
  std::vector<uint64_t> candidates = {end, end + 4, end + 8, end + 12};
  if (end % 4 != 0) {
    const uint64_t aligned = end - end % 4 + 4;
    for (uint64_t step = 0; step < 16; step += 4) candidates.push_back(aligned + step);
  }
  return candidates;
}

Status FindCut(const Meran& meran, const std::string& path, uint64_t end, uint64_t fileSize, PackCut* cut) {
  Bytes bytes;
  uint64_t size = 0;
  Status status = ReadBytesAt(path, end, 48, &bytes, &size);
  if (!status.ok()) return status;
  Bytes header;
  for (uint64_t candidate : NextPictureCandidates(end)) {
    if (!MeranTakes(meran, path, bytes, static_cast<size_t>(candidate - end), &header)) continue;
    Variant variant;
    if (!VariantOfHeader(header.data(), header.size(), &variant)) continue;
    uint32_t width = 0, height = 0;
    SizeOfHeader(variant, header.data(), &width, &height);
    const uint64_t needs = TotalLength(variant, width, height);
    const uint64_t remains = fileSize - candidate;
    if (needs <= remains) continue;
    cut->found = true;
    cut->position = candidate;
    cut->needs = needs;
    cut->remains = remains;
    return Status::Ok();
  }
  return Status::Ok();
}

// The records of a list block: fileInfo after fileInfo, ended by a zero byte.
void ReadRecords(const HostBlock& list, std::vector<PackEntry>* entries) {
  for (size_t at = 0; at + sizeof(fileInfo) <= list.size(); at += sizeof(fileInfo)) {
    if (list.data()[at] == 0) break;
    fileInfo record;
    std::memcpy(&record, list.data() + at, sizeof record);
    PackEntry entry;
    entry.name.assign(record.filename, strnlen(record.filename, sizeof record.filename));
    entry.position = record.position;
    entry.length = record.compsize;
    entries->push_back(entry);
  }
}

}  // namespace

Status ClassifyFile(const Plugins& plugins, const std::string& path, FileKind* kind, uint64_t* fileSize) {
  Bytes head;
  Status status = ReadBytesAt(path, 0, kHeadBytes, &head, fileSize);
  if (!status.ok()) return status;
  head.resize(kHeadBytes, 0);
  const uintptr_t dw = reinterpret_cast<uintptr_t>(head.data());
  if (plugins.tobek.isSupported(path.c_str(), dw) == 1) {
    *kind = FileKind::Pack;
  } else if (plugins.meran.isSupported(path.c_str(), dw) == 1) {
    *kind = FileKind::Picture;
  } else {
    *kind = FileKind::Neither;
  }
  return Status::Ok();
}

Status ListPack(const Plugins& plugins, const std::string& path, PackListing* listing) {
  Status status = SizeOfFile(path, &listing->fileSize);
  if (!status.ok()) return status;
  HLOCAL handle = nullptr;
  const int32_t rc = plugins.tobek.getArchiveInfo(path.c_str(), 0, kFileInput, &handle);
  if (rc == Ok) {
    HostBlock list;
    if (!list.Take(&plugins.tobek.blocks, handle)) return FromResult(LockFailed);
    ReadRecords(list, &listing->entries);
  }
  uint64_t end = 0;
  if (!listing->entries.empty()) end = listing->entries.back().position + listing->entries.back().length;
  status = FindCut(plugins.meran, path, end, listing->fileSize, &listing->cut);
  if (!status.ok()) return status;
  if (rc != Ok && !listing->cut.found) return FromResult(rc);
  return Status::Ok();
}

Status OpenPack(const Plugins& plugins, const std::string& path, PackListing* listing) {
  FileKind kind;
  uint64_t size = 0;
  Status status = ClassifyFile(plugins, path, &kind, &size);
  if (!status.ok()) return status;
  if (kind == FileKind::Picture) return Status::Fail("not a KVR pack but a single KVR picture");
  if (kind == FileKind::Neither) return Status::Fail("not a KVR pack");
  return ListPack(plugins, path, listing);
}

std::string CutMessage(const PackListing& listing) {
  const PackCut& cut = listing.cut;
  const std::string where = listing.entries.empty() ? "the first picture" : "the picture after " + listing.entries.back().name;
  return "cut short: " + where + ", at byte " + std::to_string(cut.position) + ", needs " +
         std::to_string(cut.needs) + " bytes and " + std::to_string(cut.remains) + " remain";
}

std::string CutAsJson(const PackCut& cut) {
  return JsonObject().Add("position", cut.position).Add("needs", cut.needs).Add("remains", cut.remains).str();
}

}  // namespace kvr
