/*
 * Lists a pack through the Tobek plug-in, then looks behind the last entry for a picture the file
 * ends inside. ListPack copies the records out of the plug-in's block, and the end of the last one
 * is where FindCut starts probing with Meran. OpenPack classifies the file first and passes on
 * only packs. CutMessage and CutAsJson then put the cut that was found into words or JSON.
 */
#include "core/pack.h"

#include <cstring>

#include "core/file_bytes.h"
#include "core/json.h"
#include "core/report.h"

namespace kvr {

namespace {

// Finding no cut is Ok too, with cut->found left false; an error means the read failed.
Status FindCut(const Meran& meran, const std::string& path, uint64_t end, uint64_t fileSize, PackCut* cut) {
  Bytes bytes;
  uint64_t size = 0;
  Status status = ReadBytesAt(path, end, 48, &bytes, &size);
  if (!status.ok()) return status;
  Bytes header;
  for (uint64_t candidate : NextPictureCandidates(end)) {
    if (!MeranTakes(meran, path, bytes, static_cast<size_t>(candidate - end), &header)) continue;
    Variant variant;
    // The length can be computed only for a variant known here, so Meran's yes alone is not
    // enough.
    if (!VariantOfHeader(header.data(), header.size(), &variant)) continue;
    uint32_t width = 0, height = 0;
    SizeOfHeader(variant, header.data(), &width, &height);
    const uint64_t needs = TotalLength(variant, width, height);
    const uint64_t remains = fileSize - candidate;
    // A picture that fits is no cut: needing 1048 bytes with 96 left is one, needing 96 with 96
    // left is not.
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
  // The bound stops the walk at the last whole record even when no zero byte ends the list.
  for (size_t at = 0; at + sizeof(fileInfo) <= list.size(); at += sizeof(fileInfo)) {
    if (list.data()[at] == 0) break;
    fileInfo record;
    std::memcpy(&record, list.data() + at, sizeof record);
    PackEntry entry;
    // A name that fills its field has no terminating zero, hence the bounded length.
    entry.name.assign(record.filename, strnlen(record.filename, sizeof record.filename));
    entry.position = record.position;
    entry.length = record.compsize;
    entries->push_back(entry);
  }
}

}  // namespace

Status ListPack(const Plugins& plugins, const std::string& path, PackListing* listing) {
  Status status = SizeOfFile(path, &listing->fileSize);
  if (!status.ok()) return status;
  HLOCAL handle = nullptr;
  const int32_t rc = plugins.tobek.getArchiveInfo(path.c_str(), 0, kFileInput, &handle);
  // A failure is held back here, because a pack cut inside its first picture may list nothing, and
  // FindCut has yet to look.
  if (rc == Ok) {
    HostBlock list;
    if (!list.Take(&plugins.tobek.blocks, handle)) return FromResult(LockFailed);
    ReadRecords(list, &listing->entries);
  }
  uint64_t end = 0;
  // With nothing listed, end stays 0 and the search begins at the start of the file.
  if (!listing->entries.empty()) end = listing->entries.back().position + listing->entries.back().length;
  status = FindCut(plugins.meran, path, end, listing->fileSize, &listing->cut);
  if (!status.ok()) return status;
  if (rc != Ok && !listing->cut.found) return FromResult(rc);
  return Status::Ok();
}

Status OpenPack(const Plugins& plugins, const std::string& path, PackListing* listing) {
  FileFacts facts;
  Status status = ClassifyFile(plugins, path, &facts);
  if (!status.ok()) return status;
  if (facts.kind == FileKind::Picture) return Status::Fail("not a KVR pack but a single KVR picture");
  if (facts.kind == FileKind::Neither) return Status::Fail("not a KVR pack");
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
