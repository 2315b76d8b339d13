// What Meran shows of a picture, for holding libkvr to it: GetPictureInfo's answer and
// GetPicture's bitmap read back into colours, indexes and palette, rows from the top.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "colour_word.h"
#include "kvr_fixtures.h"

namespace libkvr_test {

struct MeranView {
  int32_t rc = -1;           // GetPicture's result; the rest only on 0
  int32_t infoRc = -1;       // GetPictureInfo's result
  uint32_t width = 0, height = 0;
  int depth = 0;
  std::vector<Rgb8> colours;    // every pixel
  fixtures::Bytes indexes;      // every pixel's palette index (depths 4 and 8)
  std::vector<Rgb8> palette;    // the palette slots a picture of its depth uses
};

// Meran on the memory block `bytes`, of exactly their length.
MeranView MeranOfMemory(const fixtures::Bytes& bytes);

// Meran on the file `path`, the picture at `offset`.
MeranView MeranOfFile(const std::string& path, uint32_t offset);

}  // namespace libkvr_test
