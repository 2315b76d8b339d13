#include "core/input_kind.h"

#include "core/file_bytes.h"

namespace kvr {

namespace {

// As much of the head of a file as a viewer shows the plug-ins: what tells a file too large to
// read from one that is no KVR file at all.
constexpr size_t kHeadBytes = 2048;

Status TooLarge(uint64_t size) {
  return Status::Fail("too large for the plug-ins: " + std::to_string(size) + " bytes, and they read no file of more than " +
                      std::to_string(kLargestFileForThePlugins));
}

FileFacts FileFactsOf(const kvr_probe_result& probed, uint64_t size) {
  FileFacts facts;
  facts.kind = probed.kind == KVR_KIND_PACK ? FileKind::Pack
               : probed.kind == KVR_KIND_PICTURE ? FileKind::Picture
                                                  : FileKind::Neither;
  facts.size = size;
  facts.picture = FactsOf(probed.picture);
  facts.trailing = probed.trailing;
  facts.missing = probed.missing;
  return facts;
}

}  // namespace

PictureFacts FactsOf(const kvr_picture_info& info) {
  return PictureFacts{info.variant, info.width, info.height, info.depth, info.length};
}

Status ClassifyFile(const std::string& path, FileFacts* facts) {
  // Opened by the tool first, for its words on a file that cannot be read.
  uint64_t size = 0;
  Status status = SizeOfFile(path, &size);
  if (!status.ok()) return status;
  kvr_probe_result probed;
  if (size > kLargestFileForThePlugins) {
    // Too large to be read as a whole; its head says whether it is a KVR file at all.
    Bytes head;
    status = ReadBytesAt(path, 0, kHeadBytes, &head, &size);
    if (!status.ok()) return status;
    status = FromLibrary(kvr_probe(head.data(), head.size(), &probed));
    if (!status.ok()) return status;
    if (probed.kind != KVR_KIND_NEITHER) return TooLarge(size);
  } else {
    status = FromLibrary(kvr_probe_file(path.c_str(), &probed));
    if (!status.ok()) return status;
  }
  *facts = FileFactsOf(probed, size);
  return Status::Ok();
}

Status PictureCutShort(const PictureFacts& picture, uint64_t fileSize) {
  return Status::Fail("cut short: the picture needs " + std::to_string(picture.length) + " bytes and " +
                      std::to_string(fileSize) + " remain");
}

Status CheckWholePicture(const FileFacts& facts) {
  return facts.missing == 0 ? Status::Ok() : PictureCutShort(facts.picture, facts.size);
}

}  // namespace kvr
