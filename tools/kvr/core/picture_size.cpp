/*
 * Checks and words picture sizes against libkvr's limits, and asks the library for the longest
 * picture they allow.
 */
#include "core/picture_size.h"

#include "kvr.h"

namespace kvr {

std::string PixelsOf(uint64_t width, uint64_t height) {
  return std::to_string(width) + " × " + std::to_string(height) + " pixels";
}

Status CheckPictureSize(uint64_t width, uint64_t height) {
  if (width >= 1 && width <= KVR_MAX_SIDE && height >= 1 && height <= KVR_MAX_SIDE) return Status::Ok();
  return Status::Fail(PixelsOf(width, height) + ": " + kvr_strerror(KVR_ESIZE));
}

uint64_t LargestPictureLength() {
  size_t longest = 0;
  // Relies on the variants being numbered without gaps from PP to LONG4; a size the library
  // refuses is passed over.
  for (int variant = KVR_VARIANT_PP; variant <= KVR_VARIANT_LONG4; ++variant) {
    size_t length = 0;
    if (kvr_picture_size(static_cast<kvr_variant>(variant), KVR_MAX_SIDE, KVR_MAX_SIDE, &length) == KVR_OK &&
        length > longest) {
      longest = length;
    }
  }
  return longest;
}

}  // namespace kvr
