// PNG files of our own making: indexed (bit depth 4 or 8, with a palette) or RGB (8 bits a
// channel). The rows are filtered into one buffer and compressed whole by libdeflate (several
// times quicker than zlib, and smaller), framed by a small chunk writer (signature, IHDR, PLTE,
// IDAT, IEND, each chunk with its CRC).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/rgb_image.h"
#include "core/status.h"

namespace kvr {

struct PngPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  // Indexed: one palette index a byte, written at `bitDepth` (4 or 8) bits an index; else RGB,
  // 8 bits a channel, in the order red, green, blue.
  bool indexed = false;
  int bitDepth = 8;
  std::vector<Rgb> palette;  // indexed only: 1 to 256 colours
  // One pointer a row, top row first, each row at least as long as the width needs.
  std::vector<const uint8_t*> rows;
};

// How hard the deflate stream is worked: what `--compression` names.
enum class PngCompression { Fast, Default, Best };

// "fast", "default" or "best"; false, `*compression` untouched, for any other text.
bool ParsePngCompression(const std::string& text, PngCompression* compression);

// The libdeflate level of each (measured by bench/kvr_bench.cpp, see png_writer.cpp).
int DeflateLevel(PngCompression compression);

// Writes `picture` to `stream`. On failure: "cannot write: <the system's reason>" (with its
// errno) for a failed write, "out of memory", or "cannot write PNG: <why>" for a picture that
// cannot be a PNG file. A failure after the first bytes leaves the stream cut short: the caller
// discards the file (OutputFile).
Status WritePng(FILE* stream, const PngPicture& picture, PngCompression compression = PngCompression::Default);

namespace png_writer_detail {

// The filtered rows of a picture up to this many bytes (a 2048 x 2048 RGB picture takes 12 MiB,
// the largest thumbnail 48) are compressed whole by libdeflate, in a buffer of their size and
// one of the stream's; a larger picture (a large contact sheet) is compressed as a stream by
// zlib, a row at a time, so that memory stays that of the picture itself.
constexpr size_t kWholeImageLimit = size_t{64} << 20;

// WritePng with another limit, for the tests of both ways.
Status WritePng(FILE* stream, const PngPicture& picture, PngCompression compression, size_t wholeImageLimit);

}  // namespace png_writer_detail

}  // namespace kvr
