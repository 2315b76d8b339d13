// The encoder's earlier quantisation, two libimagequant runs: the first chooses a palette for the
// picture's own colours, which is moved to the nearest colour words; the second, with every one
// of those words fixed, maps (and dithers) the pixels against exactly the widened words. Kept
// as a baseline: its output without dithering is what the one-run quantisation must reproduce,
// and its dithering (which spreads the words' 15-bit rounding as well as the palette's error)
// is what the current dithering is compared with.
#pragma once

#include <cstdint>
#include <vector>

#include "palette_quantise.h"

namespace baseline {

// As libkvr::QuantiseToWords, the way it used to be done.
kvr_error TwoPassQuantiseToWords(const libkvr::RgbPixels& image, uint32_t maxColours,
                                 const libkvr::QuantiserSettings& settings, std::vector<uint16_t>* palette,
                                 std::vector<uint8_t>* indexes);

}  // namespace baseline
