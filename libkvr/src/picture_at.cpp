/*
 * Probes a zero-filled copy of the first bytes, then compares the length the header gives with
 * `size` to tell whole pictures from truncated ones.
 */
#include "picture_at.h"

#include <cstring>

namespace libkvr {

kvr_error RecognizePictureAt(const uint8_t* data, uint32_t size, ImageHeaderInfo* header) {
  uint8_t head[kHeaderProbeBytes] = {};
  if (size != 0) std::memcpy(head, data, size < kHeaderProbeBytes ? size : kHeaderProbeBytes);
  ImageHeaderInfo found;
  if (!RecognizeImageHeader(head, 0, &found)) return KVR_ENOTKVR;
  *header = found;
  return found.totalLength > size ? KVR_ETRUNCATED : KVR_OK;
}

}  // namespace libkvr
