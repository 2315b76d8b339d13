// A picture as the encoder takes it: 8-bit red, green and blue for every pixel.
#pragma once

#include <cstdint>
#include <vector>

namespace encoder {

struct RgbImage {
  uint32_t width = 0;
  uint32_t height = 0;
  // width × height pixels of 3 bytes (red, green, blue), rows from the top, each from the left,
  // with no padding.
  std::vector<uint8_t> rgb;
};

}  // namespace encoder
