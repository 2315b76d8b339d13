// Decoding: the image plug-in's recognizer and row conversion, into rows from the top.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "decode_into.h"
#include "internal.h"
#include "picture_at.h"
#include "picture_decode.h"
#include "picture_rows.h"
#include "source.h"

namespace libkvr {

namespace {

bool RowFormOf(kvr_format format, uint32_t depth, RowForm* form) {
  switch (format) {
    case KVR_FORMAT_RGB8: *form = RowForm::Rgb8; return true;
    case KVR_FORMAT_RGBA8: *form = RowForm::Rgba8; return true;
    // Direct colour has no palette to index. The form is set even on this refusal, so callers use
    // it only after true.
    case KVR_FORMAT_INDEX8: *form = RowForm::Index8; return depth != 24;
  }
  // Reached when a C caller passes a number that is no kvr_format; the callers turn it into
  // KVR_EFORMAT.
  return false;
}

// `data` points just past the header, where the palette begins.
void WritePalette(const ImageHeaderInfo& header, const uint8_t* data, kvr_palette* palette) {
  // Filled in a zeroed local, so entries past the count reach the caller as zeros.
  kvr_palette widened = {};
  // A colour word takes two bytes: 512 palette bytes make 256 entries, 32 make 16, and none make
  // the 0 of direct colour.
  widened.count = header.paletteLength / 2;
  Rgb8 colours[256];
  WidenPalette(header, data, colours);
  for (uint32_t k = 0; k < widened.count; ++k) {
    widened.rgb[k][0] = colours[k].red;
    widened.rgb[k][1] = colours[k].green;
    widened.rgb[k][2] = colours[k].blue;
  }
  *palette = widened;
}

// The header of the picture at `data` and the form and size of its decoded pixels.
struct Decoding {
  ImageHeaderInfo header;
  RowForm form;
  size_t bytes;
};

// Runs the checks that DecodeInto and DecodeAlloc share before any output is written. `decoding`
// is complete only on KVR_OK.
kvr_error Prepare(const uint8_t* data, uint32_t size, kvr_format format, Decoding* decoding) {
  const kvr_error error = RecognizePictureAt(data, size, &decoding->header);
  if (error != KVR_OK) return error;
  const kvr_picture_info info = PictureInfoOf(decoding->header);
  if (!RowFormOf(format, info.depth, &decoding->form)) return KVR_EFORMAT;
  return kvr_decoded_size(&info, format, &decoding->bytes);
}

// Reports no errors: it relies on Prepare having accepted the same `data`, and on `out` holding at
// least `decoding.bytes`.
void Convert(const Decoding& decoding, const uint8_t* data, void* out, kvr_picture_info* info,
             kvr_palette* palette) {
  const uint8_t* afterHeader = data + decoding.header.headerLength;
  ConvertRowsFromTop(decoding.header, afterHeader, decoding.form, static_cast<uint8_t*>(out));
  if (palette != nullptr) WritePalette(decoding.header, afterHeader, palette);
  if (info != nullptr) *info = PictureInfoOf(decoding.header);
}

}  // namespace

kvr_error DecodeInto(const uint8_t* data, uint32_t size, kvr_format format, void* out, size_t outSize,
                     kvr_picture_info* info, kvr_palette* palette) {
  Decoding decoding;
  const kvr_error error = Prepare(data, size, format, &decoding);
  if (error != KVR_OK) return error;
  // Tested before Convert, so a refusal leaves the pixels, `info` and `palette` untouched. A
  // larger buffer is accepted and its tail left alone.
  if (outSize < decoding.bytes) return KVR_EBUFSIZ;
  Convert(decoding, data, out, info, palette);
  return KVR_OK;
}

kvr_error DecodeAlloc(const uint8_t* data, uint32_t size, kvr_format format, void** out, size_t* outSize,
                      kvr_picture_info* info, kvr_palette* palette) {
  Decoding decoding;
  const kvr_error error = Prepare(data, size, format, &decoding);
  if (error != KVR_OK) return error;
  // The size is never 0, because kvr_decoded_size refuses sides below 1; a null result therefore
  // means that memory ran out.
  void* pixels = std::malloc(decoding.bytes);
  if (pixels == nullptr) return KVR_ENOMEM;
  Convert(decoding, data, pixels, info, palette);
  *out = pixels;
  if (outSize != nullptr) *outSize = decoding.bytes;
  return KVR_OK;
}

}  // namespace libkvr

extern "C" {

kvr_error kvr_decoded_size(const kvr_picture_info* info, kvr_format format, size_t* size) {
  if (info == nullptr || size == nullptr) return KVR_EINVAL;
  RowForm form;
  if (!libkvr::RowFormOf(format, info->depth, &form)) return KVR_EFORMAT;
  // The sides are bounded before they are multiplied, which keeps the product small enough for
  // size_t.
  if (info->width < 1 || info->width > kMaxSide || info->height < 1 || info->height > kMaxSide) {
    return KVR_ESIZE;
  }
  *size = size_t{info->width} * info->height * BytesPerPixel(form);  // at most 16 MiB
  return KVR_OK;
}

kvr_error kvr_decode(const void* data, size_t size, kvr_format format, void* out, size_t out_size,
                     kvr_picture_info* info, kvr_palette* palette) {
  // Null `data` is accepted only with size 0, and then goes on to the recognizer as an empty
  // input.
  if ((data == nullptr && size != 0) || out == nullptr) return KVR_EINVAL;
  // Only the picture at the start is read: bytes past 4 GiB are never looked at.
  const uint32_t readable = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
  return libkvr::DecodeInto(static_cast<const uint8_t*>(data), readable, format, out, out_size, info, palette);
}

kvr_error kvr_decode_alloc(const void* data, size_t size, kvr_format format, void** out, size_t* out_size,
                           kvr_picture_info* info, kvr_palette* palette) {
  if ((data == nullptr && size != 0) || out == nullptr) return KVR_EINVAL;
  // Clamped rather than simply cast: a size of 4 GiB + 10 would otherwise wrap to 10, and a whole
  // picture would look cut short.
  const uint32_t readable = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
  return libkvr::DecodeAlloc(static_cast<const uint8_t*>(data), readable, format, out, out_size, info, palette);
}

kvr_error kvr_decode_file(const char* path, kvr_format format, void** out, size_t* out_size,
                          kvr_picture_info* info, kvr_palette* palette) {
  if (path == nullptr || out == nullptr) return KVR_EINVAL;
  libkvr::Source source;
  kvr_error error = source.OpenFile(path);
  if (error != KVR_OK) return error;
  // The vector below can throw when memory runs out, and an exception must not reach a C caller,
  // so the work runs under Guarded.
  return libkvr::Guarded([&] {
    // The header first, then exactly the picture's bytes.
    uint8_t head[kHeaderProbeBytes];
    // A file shorter than the probe is read only to its end.
    const uint32_t headBytes = source.size() < kHeaderProbeBytes ? source.size() : kHeaderProbeBytes;
    if (source.Read(0, headBytes, head) != Reason::Done) return KVR_EIO;
    ImageHeaderInfo header;
    // Given the file's full size, not `headBytes`, so the picture's length is judged against the
    // whole file while only its head is in memory.
    const kvr_error recognized = libkvr::RecognizePictureAt(head, source.size(), &header);
    if (recognized != KVR_OK) return recognized;
    std::vector<uint8_t> bytes(header.totalLength);
    // Reads from 0 again because DecodeAlloc recognizes the header itself. The pixels it returns
    // are a separate allocation, so they outlive this vector.
    if (source.Read(0, header.totalLength, bytes.data()) != Reason::Done) return KVR_EIO;
    return libkvr::DecodeAlloc(bytes.data(), header.totalLength, format, out, out_size, info, palette);
  });
}

kvr_error kvr_palette_words(const void* data, size_t size, uint16_t words[256], uint32_t* count) {
  if ((data == nullptr && size != 0) || words == nullptr || count == nullptr) return KVR_EINVAL;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  const uint32_t readable = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
  ImageHeaderInfo header;
  const kvr_error error = libkvr::RecognizePictureAt(bytes, readable, &header);
  if (error != KVR_OK) return error;
  const uint32_t entries = header.paletteLength / 2;
  // Runs over all 256 words whatever the count, so a 16-colour picture leaves words 16 to 255 zero
  // and direct colour reads no palette bytes.
  for (uint32_t k = 0; k < 256; ++k) {
    // Words are stored high byte first. After a 6-byte header, entry 3 is read from bytes 12 and
    // 13.
    words[k] = k < entries ? static_cast<uint16_t>(ReadBe16(bytes + header.headerLength + 2 * k)) : 0;
  }
  *count = entries;
  return KVR_OK;
}

// Must stay the counterpart of the std::malloc in DecodeAlloc; changing one allocator means
// changing both.
void kvr_free(void* memory) { std::free(memory); }

}  // extern "C"
