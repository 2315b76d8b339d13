// Encoding: pixels to a picture through the encoder, and indexes with their palette exactly.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "colour_word.h"
#include "internal.h"
#include "picture_encode.h"
#include "picture_write.h"

namespace libkvr {

namespace {

// Zero is refused along with anything above kMaxSide, so an empty picture never gets past the
// functions that ask this.
bool IsSideInRange(uint32_t side) { return side >= 1 && side <= kMaxSide; }

// The checks every written picture of `variant` (a real one) must pass.
kvr_error CheckShape(PictureVariant variant, uint32_t width, uint32_t height) {
  // Both sides are bounded before they are multiplied: at 2048 each way the product is 4194304, so
  // width * height cannot wrap in 32 bits here or in the callers.
  if (!IsSideInRange(width) || !IsSideInRange(height)) return KVR_ESIZE;
  if (variant == PictureVariant::Long4 && width * height % 2 != 0) return KVR_EODD;
  return KVR_OK;
}

// RGBA pixels flattened onto black: each channel becomes channel × alpha / 255, rounded.
std::vector<uint8_t> FlattenOntoBlack(const uint8_t* rgba, size_t pixels) {
  std::vector<uint8_t> rgb(3 * pixels);
  for (size_t k = 0; k < pixels; ++k) {
    const uint32_t alpha = rgba[4 * k + 3];
    // Adding 127, just under half of 255, turns the truncating division into rounding: channel 200
    // at alpha 128 gives (25600 + 127) / 255 = 100. Alpha 0 gives 0 and alpha 255 gives the
    // channel back, so the result fits a byte.
    for (size_t c = 0; c < 3; ++c) rgb[3 * k + c] = static_cast<uint8_t>((rgba[4 * k + c] * alpha + 127) / 255);
  }
  return rgb;
}

}  // namespace

}  // namespace libkvr

using libkvr::EncodeChoice;

extern "C" {

// Needs a real variant: KVR_VARIANT_AUTO is refused, because the length depends on the variant and
// there are no pixels here to choose one from. `*size` is written only on KVR_OK.
kvr_error kvr_picture_size(kvr_variant variant, uint32_t width, uint32_t height, size_t* size) {
  PictureVariant format;
  if (size == nullptr || !libkvr::FormatVariant(variant, &format)) return KVR_EINVAL;
  const kvr_error error = libkvr::CheckShape(format, width, height);
  if (error != KVR_OK) return error;
  *size = PictureLength(format, width, height);
  return KVR_OK;
}

kvr_error kvr_encode(const void* pixels, uint32_t width, uint32_t height, kvr_format format,
                     const kvr_encode_options* options, void** out, size_t* out_size, kvr_encode_result* result) {
  if (pixels == nullptr || out == nullptr) return KVR_EINVAL;
  if (format != KVR_FORMAT_RGB8 && format != KVR_FORMAT_RGBA8) return KVR_EFORMAT;
  const kvr_encode_options asked = options != nullptr ? *options : kvr_encode_options{};
  // The two allocator functions come as a pair or not at all, since memory from one allocator must
  // go back through its own free.
  if ((asked.quantiser_malloc == nullptr) != (asked.quantiser_free == nullptr)) return KVR_EINVAL;
  EncodeChoice choice{asked.variant == KVR_VARIANT_AUTO, PictureVariant::Direct,
                      {asked.dither != 0, asked.threads, asked.quantiser_malloc, asked.quantiser_free}};
  // With automatic choice the Direct set above is only a filler: EncodePicture picks the variant
  // from the number of distinct colour words.
  if (!choice.automatic && !libkvr::FormatVariant(asked.variant, &choice.variant)) return KVR_EINVAL;
  if (!libkvr::IsSideInRange(width) || !libkvr::IsSideInRange(height)) return KVR_ESIZE;
  return libkvr::Guarded([&] {
    const size_t count = size_t{width} * height;
    // Declared outside the branch because `rgb` may point into it until EncodePicture has
    // returned.
    std::vector<uint8_t> flattened;
    const uint8_t* rgb = static_cast<const uint8_t*>(pixels);
    if (format == KVR_FORMAT_RGBA8) {
      flattened = libkvr::FlattenOntoBlack(rgb, count);
      rgb = flattened.data();
    }
    libkvr::EncodedPicture picture;
    const kvr_error error = libkvr::EncodePicture(libkvr::RgbPixels{width, height, rgb}, choice, &picture);
    if (error != KVR_OK) return error;
    // The caller's block is a copy made with malloc, since the vector frees its own bytes when
    // this body ends. The outputs are written only after this last possible failure, so an error
    // leaves them untouched.
    void* bytes = std::malloc(picture.bytes.size());
    if (bytes == nullptr) return KVR_ENOMEM;
    std::memcpy(bytes, picture.bytes.data(), picture.bytes.size());
    *out = bytes;
    if (out_size != nullptr) *out_size = picture.bytes.size();
    if (result != nullptr) {
      *result = kvr_encode_result{libkvr::PublicVariant(picture.variant), picture.quantised ? 1 : 0, picture.colours};
    }
    return KVR_OK;
  });
}

kvr_error kvr_encode_indexed(const uint8_t* indexes, uint32_t width, uint32_t height, const kvr_palette* palette,
                             kvr_variant variant, void* out, size_t out_size) {
  PictureVariant format;
  if (indexes == nullptr || palette == nullptr || out == nullptr || !libkvr::FormatVariant(variant, &format)) {
    return KVR_EINVAL;
  }
  const VariantTraits& traits = TraitsOf(format);
  // A variant without palette entries stores colours rather than indexes, so there is nothing for
  // `indexes` to point into.
  if (traits.paletteEntries == 0) return KVR_EINVAL;
  const kvr_error error = libkvr::CheckShape(format, width, height);
  if (error != KVR_OK) return error;
  if (palette->count > traits.paletteEntries) return KVR_EPALETTE;
  // The last index of an odd 4-bit picture is not stored, so it is not looked at either.
  const uint32_t pixels = width * height;
  // For a 3 by 5 picture at 4 bits, 15 / 2 * 2 = 14, so indexes[14] may hold any value; at other
  // depths all 15 are checked.
  const uint32_t stored = traits.depth == 4 ? pixels / 2 * 2 : pixels;
  for (uint32_t k = 0; k < stored; ++k) {
    if (indexes[k] >= palette->count) return KVR_EPALETTE;
  }
  // Checked before the first write, so a buffer that is too small is left as it was; a larger one
  // is accepted.
  if (out_size < PictureLength(format, width, height)) return KVR_EBUFSIZ;
  uint16_t words[256];
  // The count was held to the variant's palette size above. Words past it stay unset, which is why
  // the count goes to the writer along with them.
  for (uint32_t k = 0; k < palette->count; ++k) {
    words[k] = NearestColourWord(Rgb8{palette->rgb[k][0], palette->rgb[k][1], palette->rgb[k][2]});
  }
  libkvr::WriteIndexedPicture(format, width, height, words, palette->count, indexes, static_cast<uint8_t*>(out));
  return KVR_OK;
}

}  // extern "C"
