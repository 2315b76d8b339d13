// The baseline kvr_bench measures the tool's PNG writing against: how the tool wrote PNG before
// it compressed with libdeflate, libpng with its default compression (zlib level 6) and its
// default adaptive filters, row by row through png_write_row.
#pragma once

#include <cstdio>

#include "core/decoded_picture.h"

namespace bench {

// Writes `picture` to `stream` as the tool did (indexed at the picture's depth with its palette,
// or RGB); false on any failure.
bool WriteWithLibpng(FILE* stream, const kvr::DecodedPicture& picture);

}  // namespace bench
