// The pictures kvr_bench converts: drawings of six kinds of content (photo-like, flat fills,
// antialiased shapes, text, gradients, noise) at 640 x 480, each encoded by the tool's encoder
// as every variant, so that a pack of them holds every kind of row the PNG writer writes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/rgb_image.h"
#include "kvr.h"

namespace bench {

// "photo", "flat", "antialiased", "text", "gradient", "noise".
extern const char* const kContentNames[6];

// Drawing `kind` (an index into kContentNames) of width x height, different for each `seed`.
kvr::RgbImage DrawContent(size_t kind, uint32_t width, uint32_t height, uint32_t seed);

// Every content kind encoded as every variant (30 pictures of `width` x `height`), each as
// KVR bytes; aborts when the encoder fails.
std::vector<std::vector<uint8_t>> EncodedPictures(uint32_t width, uint32_t height);

// Writes a pack of `count` pictures, `pictures` in turn, to `path`; aborts on failure.
void WritePack(const std::string& path, const std::vector<std::vector<uint8_t>>& pictures, size_t count);

}  // namespace bench
