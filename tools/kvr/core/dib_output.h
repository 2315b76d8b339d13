// A decoded picture written out: as PNG (indexed with the widened palette at depths 4 and 8, RGB
// for direct colour), as BMP (the bitmap exactly as Meran hands it over, behind a file header),
// or as RGB in memory for thumbnails.
#pragma once

#include <cstdio>

#include "core/image_scale.h"
#include "core/picture.h"
#include "core/status.h"

namespace kvr {

Status WriteDibAsPng(FILE* stream, const Dib& dib);

// A BITMAPFILEHEADER ("BM", the file's size, the offset of the pixels), then the info block and
// the pixel block, byte for byte.
Status WriteDibAsBmp(FILE* stream, const Dib& dib);

// Every pixel as red, green, blue, top row first.
RgbImage DibToRgb(const Dib& dib);

}  // namespace kvr
