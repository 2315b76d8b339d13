// Reducing a picture to a palette of a few colour words, with libimagequant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kvr.h"

namespace libkvr {

// A picture of 8-bit red, green and blue, 3 bytes a pixel, rows from the top, not padded.
struct RgbPixels {
  uint32_t width;
  uint32_t height;
  const uint8_t* rgb;
};

// How a quantisation runs: with Floyd-Steinberg dithering or not, on at most `threads` OpenMP
// threads (0: as the calling thread's OpenMP setting says), and with its memory from `malloc`
// and `free` (both null: the C library's).
struct QuantiserSettings {
  bool dither;
  unsigned threads;
  void* (*malloc)(size_t size);
  void (*free)(void* memory);
};

// Chooses at most `maxColours` (2 to 256) colour words for `image` and gives every pixel the
// index of one of them, as `settings` say. On KVR_OK
// `*palette` holds at most `maxColours` words and `*indexes` one index per pixel below
// palette->size(); on failure (KVR_EQUANTISE, KVR_ENOMEM) neither is written.
//
// The quantiser sees the picture's own colours, not colours already moved to colour words: its
// choice of palette is made on what the picture shows, and moving the picture to words first
// would hand it colour steps of 4 to 8 that it takes for detail. It runs once. Its palette is
// moved to the nearest words; without dithering every pixel then takes the nearest of those
// words (as libimagequant measures colours), which is what a second quantisation with every
// word fixed used to give. With dithering, the quantiser dithers against its own palette and
// each entry is then shown as its word: only the palette's error is spread, not the words'
// 15-bit rounding, so that a flat area whose colour has no exact word stays one colour instead
// of a speckle of two.
kvr_error QuantiseToWords(const RgbPixels& image, uint32_t maxColours, const QuantiserSettings& settings,
                          std::vector<uint16_t>* palette, std::vector<uint8_t>* indexes);

}  // namespace libkvr
