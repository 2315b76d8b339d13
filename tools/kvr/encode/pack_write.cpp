#include "encode/pack_write.h"

#include <vector>

#include "core/kvr_format.h"

namespace encoder {

using kvr::Status;

namespace {

constexpr uint32_t kWindow = 32;       // the walk's window at each picture after the first
constexpr uint32_t kHeaderProbe = 16;  // the least the walk must see to look for a header

}  // namespace

uint32_t PackTailPadding(uint32_t lastLength) {
  if (lastLength >= kWindow) return 0;
  if (lastLength > kHeaderProbe) return kWindow - lastLength;
  return kWindow;
}

Status PackWriter::Open(const std::string& path, bool replace) { return file_.Open(path, replace); }

Status PackWriter::Add(const uint8_t* picture, size_t length) {
  kvr::PictureShape shape;
  Status status = kvr::CheckKvrPicture(picture, length, &shape);
  if (!status.ok()) return status;
  const uint64_t total = length_ + shape.length + PackTailPadding(shape.length);
  if (total > kMaxPackLength) {
    return Status::Fail("the pack would grow to " + std::to_string(total) +
                           " bytes, more than the " + std::to_string(kMaxPackLength) +
                           " a pack can be");
  }
  status = file_.Write(picture, length);
  if (!status.ok()) return status;
  length_ += shape.length;
  lastLength_ = shape.length;
  ++pictures_;
  return Status::Ok();
}

Status PackWriter::Finish() {
  if (pictures_ == 0) return Status::Fail("a pack needs at least one picture");
  const std::vector<uint8_t> padding(PackTailPadding(lastLength_), 0);
  Status status = file_.Write(padding.data(), padding.size());
  if (!status.ok()) return status;
  length_ += padding.size();
  return file_.Commit();
}

}  // namespace encoder
