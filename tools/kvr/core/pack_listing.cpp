/*
 * Lists a pack through libkvr and reads entries back from it. ListPack opens the pack, copies out
 * its entries and its cut, and leaves the open handle in the listing, which ReadEntry then reads
 * from. OpenPack puts a check of the file's kind in front of that.
 */
#include "core/pack_listing.h"

#include "core/json.h"

namespace kvr {

Status ListPack(const std::string& path, PackListing* listing) {
  // Filled locally and moved out at the end, so a failure leaves the caller's listing as it was.
  PackListing listed;
  Status status = SizeOfFile(path, &listed.fileSize);
  if (!status.ok()) return status;
  kvr_pack* opened = nullptr;
  status = FromLibrary(kvr_pack_open_file(path.c_str(), &opened));
  if (!status.ok()) return status;
  // Owned from here on, so the error returns below close the pack as well.
  listed.pack.reset(opened, kvr_pack_close);
  const size_t count = kvr_pack_count(opened);
  listed.entries.reserve(count);
  for (size_t index = 0; index < count; ++index) {
    kvr_entry entry;
    status = FromLibrary(kvr_pack_entry(opened, index, &entry));
    if (!status.ok()) return status;
    listed.entries.push_back(PackEntry{entry.name, entry.position, entry.picture.length, FactsOf(entry.picture)});
  }
  kvr_cut cut;
  kvr_pack_cut(opened, &cut);
  listed.cut = PackCut{cut.found != 0, cut.position, cut.needs, cut.remains};
  // An empty listing with a cut still succeeds: the file ends inside its first picture.
  if (listed.entries.empty() && !listed.cut.found) return Status::Fail("not a KVR image");
  *listing = std::move(listed);
  return Status::Ok();
}

Status OpenPack(const std::string& path, PackListing* listing) {
  FileFacts facts;
  Status status = ClassifyFile(path, &facts);
  if (!status.ok()) return status;
  if (facts.kind == FileKind::Picture) return Status::Fail("not a KVR pack but a single KVR picture");
  if (facts.kind == FileKind::Neither) return Status::Fail("not a KVR pack");
  return ListPack(path, listing);
}

Status ReadEntry(const PackListing& listing, size_t index, Bytes* bytes) {
  // The index must be below the number of entries, as at() throws otherwise.
  Bytes read(static_cast<size_t>(listing.entries.at(index).length));
  const Status status = FromLibrary(kvr_pack_read(listing.pack.get(), index, read.data(), read.size()));
  // The caller's bytes change only when the read succeeded.
  if (status.ok()) *bytes = std::move(read);
  return status;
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
