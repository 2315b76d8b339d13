// A decoded picture written out: as PNG (indexed with the widened palette at depths 4 and 8, RGB
// for direct colour), or as BMP (the bitmap a viewer's image plug-in hands over, behind a file
// header).
#pragma once

#include <cstdio>

#include "core/decoded_picture.h"
#include "core/png_writer.h"
#include "core/status.h"

namespace kvr {

Status WritePictureAsPng(FILE* stream, const DecodedPicture& picture, PngCompression compression);

// A BMP file as the image plug-in's bitmap makes it: the file header ("BM", the file's size, the
// offset of the pixels), the 1064-byte info block (a BITMAPINFOHEADER and 256 palette slots,
// those past the palette zero), and the rows bottom-up, each padded to a multiple of 4 bytes.
Status WritePictureAsBmp(FILE* stream, const DecodedPicture& picture);

}  // namespace kvr
