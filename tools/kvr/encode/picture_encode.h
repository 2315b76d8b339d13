// Encoding a picture as a KVR picture: the entry point of the encoder.
//
// Every pixel's colour is first moved to its nearest colour word (colour_word.h). With no variant
// asked for (auto), the encoder then takes the smallest depth that keeps every one of those
// words: 4-bit ("pp") for at most 16 distinct words, 8-bit ("PP") for at most 256, else direct
// colour ("DC"); it never takes a long header. An explicit 4- or 8-bit variant on a picture with more words than its palette
// holds reduces the picture to 16 or 256 words with the quantiser (palette_quantise.h), dithered
// when asked; "DC" is never reduced.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/kvr_format.h"
#include "core/rgb_image.h"
#include "core/status.h"

namespace encoder {

struct EncodeOptions {
  std::optional<kvr::Variant> variant;  // none: auto
  bool dither = false;                  // Floyd-Steinberg dithering where colours are reduced
};

// The choices a user types: "auto" (none) or a variant's name, case and all ("pp", "PP", "DC",
// "long4", "long8"). False, with `*variant` untouched, for any other text.
bool ParseVariantChoice(const std::string& text, std::optional<kvr::Variant>* variant);

struct EncodedPicture {
  kvr::Variant variant = kvr::Variant::DC;  // the variant written
  bool quantised = false;                   // the colours were reduced to fit the palette
  uint32_t colours = 0;                     // distinct colour words in the picture as written
  std::vector<uint8_t> bytes;               // the whole picture: header, palette, pixels
};

// Encodes `image` as `options` ask. Fails with a message for a size outside 1 to 2048 either
// way, for the long 4-bit variant on an odd pixel count, and when the quantiser fails. `*picture`
// is written on success only.
kvr::Status EncodePicture(const kvr::RgbImage& image, const EncodeOptions& options, EncodedPicture* picture);

}  // namespace encoder
