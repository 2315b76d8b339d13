/*
 * Accepts a picture only when both sides lie between 1 and kMaxSide, and otherwise returns a
 * failure whose message quotes the size given.
 */
#include "encode/rgb_image.h"

#include <string>

namespace encoder {

using kvr::Status;

Status CheckPictureSize(uint64_t width, uint64_t height) {
  if (width >= 1 && width <= kMaxSide && height >= 1 && height <= kMaxSide) return Status::Ok();
  return Status::Fail(std::to_string(width) + " × " + std::to_string(height) +
                         " pixels: a KVR picture is 1 to " + std::to_string(kMaxSide) +
                         " pixels each way");
}

}  // namespace encoder
