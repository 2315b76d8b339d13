// Encoding a picture as a KVR picture: what kvr_encode does.
//
// Every pixel's colour is first moved to its nearest colour word (format/colour_word.h). With no
// variant asked for (auto), the encoder then takes the smallest depth that keeps every one of
// those words: 4-bit ("pp") for at most 16 distinct words, 8-bit ("PP") for at most 256, else
// direct colour ("DC"); it never takes a long header. An explicit 4- or 8-bit variant on a
// picture with more words than its palette holds reduces the picture to 16 or 256 words with the
// quantiser (palette_quantise.h), dithered when asked; "DC" is never reduced.
#pragma once

#include <cstdint>
#include <vector>

#include "kvr.h"
#include "kvr_picture.h"
#include "palette_quantise.h"

namespace libkvr {

struct EncodeChoice {
  bool automatic;          // the smallest variant that loses nothing; else `variant`
  PictureVariant variant;
  QuantiserSettings quantiser;  // dithering, threads and memory where colours are reduced
};

struct EncodedPicture {
  PictureVariant variant = PictureVariant::Direct;  // the variant written
  bool quantised = false;                           // the colours were reduced to fit the palette
  uint32_t colours = 0;                             // distinct colour words in the picture as written
  std::vector<uint8_t> bytes;                       // the whole picture: header, palette, pixels
};

// Encodes `image` as `choice` asks. KVR_ESIZE for a size outside 1 to 2048 either way, KVR_EODD
// for the long 4-bit variant on an odd pixel count, and the quantiser's failures. `*picture` is
// written on KVR_OK only.
kvr_error EncodePicture(const RgbPixels& image, const EncodeChoice& choice, EncodedPicture* picture);

}  // namespace libkvr
