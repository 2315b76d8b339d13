// Reading a PNG file into the picture the encoder takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/rgb_image.h"
#include "core/status.h"

namespace encoder {

// True when `bytes` begin with the 8-byte PNG signature.
bool HasPngSignature(const uint8_t* bytes, size_t length);

// Decodes the PNG in `bytes`: every colour type and bit depth (palette, grey, grey with alpha,
// RGB, RGBA; 1 to 16 bits; interlaced or not) becomes 8-bit RGB, 16-bit samples scaled with
// rounding. Transparency (an alpha channel, or a tRNS chunk) is flattened onto black, each
// channel becoming channel × alpha / 255 rounded; `*translucent` tells whether any pixel was not
// fully opaque. Gamma and colour-profile chunks are not applied: the samples are taken as they
// are stored.
// Fails with a message for a file that is not a PNG, one that ends early, one libpng finds
// damaged, and a picture outside 1 to 2048 pixels either way (refused from its header, before
// its pixels are read). `*image` and `*translucent` are written on success only.
//
// Only the chunks that make the pixels are read (the header, palette, transparency, pixel data
// and end); all others are skipped unread, so the memory a decode takes is that of its picture
// (a few bytes a pixel) whatever the file's chunks claim.
kvr::Status DecodePng(const uint8_t* bytes, size_t length, kvr::RgbImage* image, bool* translucent);

// DecodePng of the PNG file open as `file`, read from where it stands as libpng needs it, never
// held whole. A failed read is "cannot read: " and the system's reason.
kvr::Status DecodePngFile(std::FILE* file, kvr::RgbImage* image, bool* translucent);

}  // namespace encoder
