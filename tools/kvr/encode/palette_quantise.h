// Reducing a picture to a palette of a few colour words, with libimagequant.
#pragma once

#include <cstdint>
#include <vector>

#include "core/rgb_image.h"
#include "core/status.h"

namespace encoder {

// Chooses at most `maxColours` (2 to 256) colour words for `image` and gives every pixel the
// index of one of them, with Floyd-Steinberg dithering when `dither` is set. On success
// `*palette` holds at most `maxColours` words and `*indexes` one index per pixel below
// palette->size(); on failure neither is written.
//
// The quantiser sees the picture's own colours, not colours already moved to colour words: its
// choice of palette is made on what the picture shows, and moving the picture to words first
// would hand it colour steps of 4 to 8 that it takes for detail. Its palette is then moved to
// the nearest words, and the pixels are mapped (and dithered) a second time against exactly
// those words, so that every index, and every error the dithering spreads, is measured against
// the colour a reader will show.
kvr::Status QuantiseToWords(const kvr::RgbImage& image, uint32_t maxColours, bool dither,
                       std::vector<uint16_t>* palette, std::vector<uint8_t>* indexes);

}  // namespace encoder
