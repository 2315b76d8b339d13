// PNG files read back with libpng, as any program that opens them would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "meran_reference.h"

namespace kvr_test {

struct DecodedPng {
  uint32_t width = 0;
  uint32_t height = 0;
  int colourType = -1;  // PNG_COLOR_TYPE_*
  int bitDepth = 0;
  std::vector<Rgb> palette;
  // One byte a pixel (a palette index, 4-bit indexes unpacked) or three (red, green, blue), rows
  // top first.
  std::vector<uint8_t> samples;

  uint32_t Index(uint32_t x, uint32_t y) const { return samples[size_t{y} * width + x]; }
  Rgb Colour(uint32_t x, uint32_t y) const;
};

// False with `error` when the file is not a PNG libpng reads.
bool ReadPng(const std::string& path, DecodedPng* png, std::string* error);

}  // namespace kvr_test
