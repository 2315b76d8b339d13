// A picture as the encoder takes it: 8-bit red, green and blue for every pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "core/status.h"

namespace encoder {

// A KVR picture is 1 to 2048 pixels each way.
constexpr uint32_t kMaxSide = 2048;

struct RgbImage {
  uint32_t width = 0;
  uint32_t height = 0;
  // width × height pixels of 3 bytes (red, green, blue), rows from the top, each from the left,
  // with no padding.
  std::vector<uint8_t> rgb;
};

// Success when a picture of width × height pixels can be a KVR picture, else a failure that
// gives the size and the limits.
kvr::Status CheckPictureSize(uint64_t width, uint64_t height);

}  // namespace encoder
