#include "encode/pack_write.h"

#include <vector>

#include "core/kvr_format.h"

namespace encoder {

using kvr::Status;

namespace {

constexpr uint32_t kWindow = 32;       // the walk's window at each picture after the first
constexpr uint32_t kHeaderProbe = 16;  // the least the walk must see to look for a header
constexpr uint32_t kProbeRead = 256;   // what IsSupported reads right after the first picture

// The walk's padding after a last picture of `lastLength` bytes.
uint32_t WalkPadding(uint32_t lastLength) {
  if (lastLength >= kWindow) return 0;
  if (lastLength > kHeaderProbe) return kWindow - lastLength;
  return kWindow;
}

}  // namespace

uint32_t PackTailPadding(uint32_t count, uint64_t length, uint32_t firstLength, uint32_t lastLength) {
  uint64_t tail = WalkPadding(lastLength);
  const uint64_t probed = uint64_t{firstLength} + kProbeRead;
  if (count >= 2 && length + tail < probed) tail = probed - length;
  if (tail >= kHeaderProbe && tail < kWindow) tail = kWindow;  // a window that could not be read
  return static_cast<uint32_t>(tail);
}

Status PackWriter::Open(const std::string& path, bool replace) { return file_.Open(path, replace); }

Status PackWriter::Add(const uint8_t* picture, size_t length) {
  kvr::PictureShape shape;
  Status status = kvr::CheckKvrPicture(picture, length, &shape);
  if (!status.ok()) return status;
  const uint32_t first = pictures_ == 0 ? shape.length : firstLength_;
  const uint64_t pictures = length_ + shape.length;
  const uint64_t total = pictures + PackTailPadding(pictures_ + 1, pictures, first, shape.length);
  if (total > kMaxPackLength) {
    return Status::Fail("the pack would grow to " + std::to_string(total) + " bytes, more than the " +
                        std::to_string(kMaxPackLength) + " a pack can be");
  }
  status = file_.Write(picture, length);
  if (!status.ok()) return status;
  length_ = pictures;
  firstLength_ = first;
  lastLength_ = shape.length;
  ++pictures_;
  return Status::Ok();
}

Status PackWriter::Finish() {
  if (pictures_ == 0) return Status::Fail("a pack needs at least one picture");
  const std::vector<uint8_t> padding(PackTailPadding(pictures_, length_, firstLength_, lastLength_), 0);
  Status status = file_.Write(padding.data(), padding.size());
  if (!status.ok()) return status;
  length_ += padding.size();
  return file_.Commit();
}

}  // namespace encoder
