#include "encode/png_input.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/picture_size.h"

namespace encoder {

using kvr::RgbImage;
using kvr::Status;

namespace {

constexpr size_t kSignatureLength = 8;

// The most libpng may hold of any one chunk it reads: the chunks it reads at all (see RunDecode)
// are a palette of at most 768 bytes and a transparency table of at most 256, and it reads the
// pixel data through a buffer of its own size.
constexpr png_alloc_size_t kLargestHeldChunk = 4096;

// Everything a decode needs that must survive an error. libpng reports an error by a longjmp
// out of its own frames back to RunDecode; nothing with a destructor may live in the frames it
// unwinds, so all of it is kept here, in the frame of Decode, and changed only through a
// pointer (never cached in a register across the jump). The destructor frees libpng's
// structures on every path.
struct PngDecode {
  // The PNG: in memory, or read from a file as libpng asks for it.
  const uint8_t* bytes = nullptr;
  size_t length = 0;
  size_t position = 0;
  std::FILE* file = nullptr;
  bool truncated = false;
  int readError = 0;  // errno of a failed read of the file
  char libpngMessage[200] = {};

  png_structp png = nullptr;
  png_infop info = nullptr;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool sizeRefused = false;
  std::vector<uint8_t> rgba;
  std::vector<png_bytep> rows;

  ~PngDecode() {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  }
};

void OnPngError(png_structp png, png_const_charp message) {
  PngDecode* decode = static_cast<PngDecode*>(png_get_error_ptr(png));
  std::strncpy(decode->libpngMessage, message, sizeof decode->libpngMessage - 1);
  png_longjmp(png, 1);
}

// Warnings (a profile libpng dislikes, a damaged ancillary chunk it skips) change nothing that
// is read, and a command-line tool should not print libpng's words for them.
void OnPngWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, size_t count) {
  PngDecode* decode = static_cast<PngDecode*>(png_get_io_ptr(png));
  if (count > decode->length - decode->position) {
    decode->truncated = true;
    png_error(png, "the file ends early");
  }
  std::memcpy(out, decode->bytes + decode->position, count);
  decode->position += count;
}

void ReadFromFile(png_structp png, png_bytep out, size_t count) {
  PngDecode* decode = static_cast<PngDecode*>(png_get_io_ptr(png));
  if (std::fread(out, 1, count, decode->file) == count) return;
  if (std::ferror(decode->file)) {
    decode->readError = errno != 0 ? errno : EIO;
    png_error(png, "cannot read");
  }
  decode->truncated = true;
  png_error(png, "the file ends early");
}

// Every libpng call of the decode. Returns false when libpng reported an error (the reason is in
// *decode) or the size was refused. Holds no object with a destructor: see PngDecode.
bool RunDecode(PngDecode* decode) {
  if (setjmp(png_jmpbuf(decode->png))) return false;
  png_structp png = decode->png;
  png_infop info = decode->info;
  png_set_read_fn(png, decode, decode->file != nullptr ? ReadFromFile : ReadFromMemory);
  png_set_sig_bytes(png, kSignatureLength);  // checked already
  // Of the chunks, only those that make the pixels are read: the header, the palette, the
  // transparency table, the pixel data and the end. Every other chunk (text, compressed text,
  // colour profiles, suggested palettes, ...) is skipped as it is read, a little at a time, so
  // that none costs memory, whatever length it claims: libpng would otherwise allocate the
  // length a text chunk claims, 2 GB for a file of 149 bytes. The encoder takes none of them.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_chunk_malloc_max(png, kLargestHeldChunk);
  // libpng's own size limits would refuse a large picture with a message of its own; the size
  // is judged below, where the message can say what a KVR picture allows, and before any memory
  // for the pixels is taken.
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_read_info(png, info);
  decode->width = png_get_image_width(png, info);
  decode->height = png_get_image_height(png, info);
  if (!kvr::CheckPictureSize(decode->width, decode->height).ok()) {
    decode->sizeRefused = true;
    return false;
  }

  // To 8-bit RGBA whatever is stored: palettes and low-depth grey expanded, tRNS made alpha,
  // 16-bit samples scaled with rounding, grey made RGB, opaque alpha added where there is none.
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != 4 * size_t{decode->width}) {
    png_error(png, "unexpected row layout after conversion");
  }

  decode->rgba.resize(4 * size_t{decode->width} * decode->height);
  decode->rows.resize(decode->height);
  for (png_uint_32 y = 0; y < decode->height; ++y) {
    decode->rows[y] = decode->rgba.data() + 4 * size_t{decode->width} * y;
  }
  png_read_image(png, decode->rows.data());
  // The chunks after the pixels, up to the end marker: a file cut short there is still cut short.
  png_read_end(png, nullptr);
  return true;
}

// The decode of the PNG `decode` reads from; see DecodePng.
Status Decode(PngDecode& decode, RgbImage* image, bool* translucent) {
  decode.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decode, OnPngError, OnPngWarning);
  if (decode.png == nullptr) return Status::Fail("out of memory");
  decode.info = png_create_info_struct(decode.png);
  if (decode.info == nullptr) return Status::Fail("out of memory");

  if (!RunDecode(&decode)) {
    if (decode.sizeRefused) return kvr::CheckPictureSize(decode.width, decode.height);
    if (decode.readError != 0) return kvr::FromErrno("cannot read", decode.readError);
    if (decode.truncated) return Status::Fail("truncated PNG: the file ends inside the picture");
    // "Out of memory", "Insufficient memory", ...: libpng's words for a failed allocation.
    if (strcasestr(decode.libpngMessage, "memory") != nullptr) return Status::Fail("out of memory");
    return Status::Fail(std::string("damaged PNG: ") + decode.libpngMessage);
  }

  RgbImage out;
  out.width = decode.width;
  out.height = decode.height;
  const size_t pixels = size_t{out.width} * out.height;
  out.rgb.resize(3 * pixels);
  bool anyTranslucent = false;
  for (size_t k = 0; k < pixels; ++k) {
    const uint8_t* p = &decode.rgba[4 * k];
    const uint32_t alpha = p[3];
    anyTranslucent = anyTranslucent || alpha != 255;
    for (int c = 0; c < 3; ++c) {
      out.rgb[3 * k + c] = static_cast<uint8_t>((p[c] * alpha + 127) / 255);
    }
  }
  *image = std::move(out);
  *translucent = anyTranslucent;
  return Status::Ok();
}

}  // namespace

bool HasPngSignature(const uint8_t* bytes, size_t length) {
  return length >= kSignatureLength && png_sig_cmp(bytes, 0, kSignatureLength) == 0;
}

Status DecodePng(const uint8_t* bytes, size_t length, RgbImage* image, bool* translucent) {
  if (!HasPngSignature(bytes, length)) return Status::Fail("not a PNG file");
  PngDecode decode;
  decode.bytes = bytes;
  decode.length = length;
  decode.position = kSignatureLength;
  return Decode(decode, image, translucent);
}

Status DecodePngFile(std::FILE* file, RgbImage* image, bool* translucent) {
  uint8_t signature[kSignatureLength];
  const size_t got = std::fread(signature, 1, sizeof signature, file);
  if (got < sizeof signature && std::ferror(file)) return kvr::FromErrno("cannot read", errno != 0 ? errno : EIO);
  if (!HasPngSignature(signature, got)) return Status::Fail("not a PNG file");
  PngDecode decode;
  decode.file = file;
  return Decode(decode, image, translucent);
}

}  // namespace encoder
