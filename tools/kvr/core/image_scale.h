// Scaling an RGB picture down to fit a box by area averaging: each output pixel is the mean of
// the source area it covers, partly covered source pixels weighed by the part.
#pragma once

#include <cstdint>

#include "core/rgb_image.h"

namespace kvr {

// The size `width` x `height` takes when scaled to fit `boxWidth` x `boxHeight`, keeping its
// proportions, never enlarged: each side rounded to the nearest pixel, at least 1.
void FitInside(uint32_t width, uint32_t height, uint32_t boxWidth, uint32_t boxHeight, uint32_t* outWidth,
               uint32_t* outHeight);

// `source` scaled to `width` x `height` by area averaging. Preconditions: neither side is larger
// than the source's, neither is 0.
RgbImage ScaleDown(const RgbImage& source, uint32_t width, uint32_t height);

// Copies `source` into `target` with its top left corner at (x, y); what falls outside is cut.
void Paste(const RgbImage& source, uint32_t x, uint32_t y, RgbImage* target);

}  // namespace kvr
