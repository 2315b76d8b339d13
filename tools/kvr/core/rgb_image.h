// Colours, and pictures in memory as 8-bit red, green and blue for every pixel: what the encoder takes, and
// what thumbnails and sheets are drawn in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvr {

// One colour, 8 bits a channel.
struct Rgb {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

inline bool operator==(Rgb a, Rgb b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

struct RgbImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;  // red, green, blue a pixel, rows top first, no padding

  RgbImage() = default;
  RgbImage(uint32_t w, uint32_t h, uint8_t red = 0, uint8_t green = 0, uint8_t blue = 0);
  uint8_t* At(uint32_t x, uint32_t y) { return &rgb[(size_t{y} * width + x) * 3]; }
  const uint8_t* At(uint32_t x, uint32_t y) const { return &rgb[(size_t{y} * width + x) * 3]; }
};

}  // namespace kvr
