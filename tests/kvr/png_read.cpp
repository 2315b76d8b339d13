/*
 * Decodes a PNG file into plain samples through libpng's row-by-row interface. ReadPng owns the
 * FILE and the error record and passes both to Read, which fills the caller's picture. A libpng
 * error goes through OnError, which stores the text and jumps back into Read; that frees the
 * reader and returns false, and ReadPng then puts the path before the message. After a failure the
 * picture may be partly filled.
 */
#include "png_read.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace kvr_test {

Rgb DecodedPng::Colour(uint32_t x, uint32_t y) const {
  // Palette pictures go through the index, and at() throws for one beyond the palette. Any other
  // type is taken as three bytes a pixel.
  if (colourType == PNG_COLOR_TYPE_PALETTE) return palette.at(Index(x, y));
  const uint8_t* p = &samples[(size_t{y} * width + x) * 3];
  return Rgb{p[0], p[1], p[2]};
}

namespace {

struct ReadErrors {
  std::jmp_buf jump;
  char message[200];
};

void OnError(png_structp png, png_const_charp message) {
  ReadErrors* errors = static_cast<ReadErrors*>(png_get_error_ptr(png));
  std::snprintf(errors->message, sizeof errors->message, "%s", message);
  // libpng does not allow an error handler to return, so control has to leave by a jump.
  std::longjmp(errors->jump, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Only trivially destructible locals live between setjmp and the end; the rows are read into
// `png->samples`, sized before the jump point can be reached again.
bool Read(FILE* file, DecodedPng* png, ReadErrors* errors) {
  png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, errors, OnError, OnWarning);
  png_infop info = png_create_info_struct(reader);
  if (setjmp(errors->jump) != 0) {
    png_destroy_read_struct(&reader, &info, nullptr);
    return false;
  }
  png_init_io(reader, file);
  png_read_info(reader, info);
  png->width = png_get_image_width(reader, info);
  png->height = png_get_image_height(reader, info);
  png->colourType = png_get_color_type(reader, info);
  png->bitDepth = png_get_bit_depth(reader, info);
  png_colorp palette = nullptr;
  int count = 0;
  // The entries are copied because libpng owns this array and frees it with the info struct.
  if (png_get_PLTE(reader, info, &palette, &count) != 0) {
    for (int i = 0; i < count; ++i) png->palette.push_back(Rgb{palette[i].red, palette[i].green, palette[i].blue});
  }
  // Must come before png_read_update_info, so that the row size below counts one byte for each
  // small index.
  if (png->bitDepth < 8) png_set_packing(reader);
  png_read_update_info(reader, info);
  const size_t rowBytes = png_get_rowbytes(reader, info);
  png->samples.assign(rowBytes * png->height, 0);
  for (uint32_t y = 0; y < png->height; ++y) png_read_row(reader, &png->samples[y * rowBytes], nullptr);
  png_read_end(reader, nullptr);
  png_destroy_read_struct(&reader, &info, nullptr);
  return true;
}

}  // namespace

bool ReadPng(const std::string& path, DecodedPng* png, std::string* error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *error = "cannot open " + path;
    return false;
  }
  ReadErrors errors;
  errors.message[0] = 0;
  const bool ok = Read(file, png, &errors);
  std::fclose(file);
  if (!ok) *error = path + ": " + errors.message;
  return ok;
}

}  // namespace kvr_test
