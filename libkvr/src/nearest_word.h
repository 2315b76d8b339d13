// Every pixel's nearest among a few colour words, measured as libimagequant measures colours, so
// that mapping pixels to a palette of words here gives what libimagequant's own mapping to those
// words (as fixed colours) gives, without a second quantisation to get there.
#pragma once

#include <cstdint>
#include <vector>

#include "palette_quantise.h"

namespace libkvr {

// `*indexes` (one a pixel) the index into `words` (1 to 256 of them) of the word whose widened
// colour is nearest to the pixel's colour in libimagequant's colour space.
void MapToNearestWords(const RgbPixels& image, const std::vector<uint16_t>& words, std::vector<uint8_t>* indexes);

}  // namespace libkvr
