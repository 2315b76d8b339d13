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

// libimagequant spreads a quantisation over OpenMP threads, by default one a processor. Measured
// by bench/encode_bench.cpp (eight runs on a shared machine of 15 processors), for a 640 x 480
// picture: 2 to 4 threads take 0.6 to 1.0 times as long as one; 15 take 1.7 to 2.4 times as
// long, at 15 to 25 times the processor time, their idle threads spinning against everything
// else. And 15 pictures encoded side by side are done no sooner with 4 or 15 threads each than
// with one (0.8 to 1.3 times the time). So a quantisation takes at most 4 threads, and encodes
// that run at once share the processors.

// The threads each of `parallel` encodes running at once gives its quantisation on `processors`
// processors: an equal share, at least 1, at most kMostQuantiserThreads.
constexpr unsigned kMostQuantiserThreads = 4;
unsigned QuantiserThreadsFor(unsigned parallel, unsigned processors);

// Quantisations started by the calling thread from now on use at most `threads` threads.
void SetQuantiserThreads(unsigned threads);

}  // namespace encoder
