/*
 * Writes one decoded picture as a PNG through libpng's defaults, the yardstick that other PNG
 * writers are timed and sized against. The picture's palette is copied into libpng's form, then
 * header, palette, rows and end chunk go out in that order. A libpng error jumps back to the
 * setjmp, which frees both structs and returns false; the stream stays open for the caller to
 * close.
 */
#include "libpng_baseline.h"

#include <png.h>

#include <csetjmp>

namespace bench {

namespace {

// libpng's error handler must not return, so it jumps to the setjmp in WriteWithLibpng.
void OnError(png_structp png, png_const_charp) { std::longjmp(png_jmpbuf(png), 1); }
void OnWarning(png_structp, png_const_charp) {}

}  // namespace

bool WriteWithLibpng(FILE* stream, const kvr::DecodedPicture& picture) {
  png_color palette[256];
  const int colours = static_cast<int>(picture.palette().count);
  for (int i = 0; i < colours; ++i) {
    palette[i].red = picture.palette().rgb[i][0];
    palette[i].green = picture.palette().rgb[i][1];
    palette[i].blue = picture.palette().rgb[i][2];
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, stream);
  png_set_IHDR(png, info, picture.width(), picture.height(), picture.indexed() ? static_cast<int>(picture.depth()) : 8,
               picture.indexed() ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (picture.indexed()) png_set_PLTE(png, info, palette, colours);
  png_write_info(png, info);
  // Row hands over one index a byte even at depth 4, so libpng has to pack them.
  if (picture.indexed() && picture.depth() < 8) png_set_packing(png);
  for (uint32_t y = 0; y < picture.height(); ++y) png_write_row(png, picture.Row(y));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace bench
