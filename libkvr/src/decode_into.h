// Decoding a picture held in memory into the caller's buffer: shared by kvr_decode and the
// decoding of pack entries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kvr.h"

namespace libkvr {

// kvr_decode's work, on `size` bytes at `data` whose picture starts at their first byte.
kvr_error DecodeInto(const uint8_t* data, uint32_t size, kvr_format format, void* out, size_t outSize,
                     kvr_picture_info* info, kvr_palette* palette);

// The same into a new buffer of malloc's (kvr_free releases it).
kvr_error DecodeAlloc(const uint8_t* data, uint32_t size, kvr_format format, void** out, size_t* outSize,
                      kvr_picture_info* info, kvr_palette* palette);

}  // namespace libkvr
