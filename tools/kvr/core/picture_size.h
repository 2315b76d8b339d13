// The sizes a KVR picture can have, in the tool's words, from libkvr's limits (KVR_MAX_SIDE,
// kvr_picture_size).
#pragma once

#include <cstdint>
#include <string>

#include "core/status.h"

namespace kvr {

// "2049 × 1 pixels"
std::string PixelsOf(uint64_t width, uint64_t height);

// Ok when a picture of width × height pixels can be a KVR picture, else "2049 × 1 pixels: a KVR
// picture is 1 to 2048 pixels each way".
Status CheckPictureSize(uint64_t width, uint64_t height);

// The length of the longest KVR picture of any variant.
uint64_t LargestPictureLength();

}  // namespace kvr
