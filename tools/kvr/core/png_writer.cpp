#include "core/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>

namespace kvr {

namespace {

// libpng reports errors by longjmp; this is all that lives in the frame it jumps back to.
struct PngErrors {
  std::jmp_buf jump;
  char message[160];
  FILE* stream;
  int systemError;  // of a failed write, whose reason is the system's
};

void OnError(png_structp png, png_const_charp message) {
  PngErrors* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
  if (errors->systemError != 0) {
    std::snprintf(errors->message, sizeof errors->message, "cannot write: %s", std::strerror(errors->systemError));
  } else if (strcasestr(message, "memory") != nullptr) {  // "Out of memory", "Insufficient memory"
    std::snprintf(errors->message, sizeof errors->message, "out of memory");
  } else {
    std::snprintf(errors->message, sizeof errors->message, "cannot write PNG: %s", message);
  }
  std::longjmp(errors->jump, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// libpng's own writer says no more than "Write Error"; this one keeps the system's reason.
void WriteBytes(png_structp png, png_bytep data, size_t length) {
  PngErrors* errors = static_cast<PngErrors*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, length, errors->stream) != length) {
    errors->systemError = errno != 0 ? errno : EIO;
    png_error(png, "write failed");
  }
}

void FlushBytes(png_structp png) {
  PngErrors* errors = static_cast<PngErrors*>(png_get_io_ptr(png));
  if (std::fflush(errors->stream) != 0) {
    errors->systemError = errno != 0 ? errno : EIO;
    png_error(png, "write failed");
  }
}

// Everything between setjmp and the end uses only trivially destructible locals, so a longjmp
// out of libpng skips no destructor.
bool Write(FILE* stream, const PngPicture& picture, const png_color* palette, int paletteSize,
           PngErrors* errors) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, errors, OnError, OnWarning);
  if (png == nullptr) {
    std::snprintf(errors->message, sizeof errors->message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(errors->message, sizeof errors->message, "out of memory");
    return false;
  }
  if (setjmp(errors->jump) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  errors->stream = stream;
  png_set_write_fn(png, errors, WriteBytes, FlushBytes);
  png_set_IHDR(png, info, picture.width, picture.height, picture.bitDepth,
               picture.indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (picture.indexed) png_set_PLTE(png, info, palette, paletteSize);
  png_write_info(png, info);
  if (picture.bitDepth < 8) png_set_packing(png);  // libpng packs the one-a-byte indexes
  for (uint32_t y = 0; y < picture.height; ++y) png_write_row(png, picture.rows[y]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

Status WritePng(FILE* stream, const PngPicture& picture) {
  if (picture.rows.size() != picture.height) return Status::Fail("cannot write PNG: rows missing");
  png_color palette[256];
  const size_t paletteSize = picture.palette.size() > 256 ? 256 : picture.palette.size();
  for (size_t i = 0; i < paletteSize; ++i) {
    palette[i].red = picture.palette[i].red;
    palette[i].green = picture.palette[i].green;
    palette[i].blue = picture.palette[i].blue;
  }
  PngErrors errors;
  errors.message[0] = 0;
  errors.stream = stream;
  errors.systemError = 0;
  if (!Write(stream, picture, palette, static_cast<int>(paletteSize), &errors)) {
    return Status::Fail(errors.message, errors.systemError);
  }
  return Status::Ok();
}

}  // namespace kvr
