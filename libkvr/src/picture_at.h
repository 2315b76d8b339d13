// The picture that begins some bytes: recognized by its header as the plug-ins recognize it,
// measured against the bytes there are.
#pragma once

#include <cstdint>

#include "kvr.h"
#include "kvr_picture.h"

namespace libkvr {

// The header of the picture at the start of the `size` bytes at `data`: KVR_OK, KVR_ENOTKVR, or
// KVR_ETRUNCATED (`*header` is written for this too: the picture that does not fit). Fewer than
// the recognizer's 16 bytes are read as though zeros followed, so that the smallest pictures,
// whole in 8 bytes, are pictures here too.
kvr_error RecognizePictureAt(const uint8_t* data, uint32_t size, ImageHeaderInfo* header);

}  // namespace libkvr
