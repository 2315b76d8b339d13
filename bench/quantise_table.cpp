/*
 * Measures what reducing a picture to 16 or 256 colours costs, for the current encoder and for the
 * two-pass baseline. Each synthetic picture goes through both paths, dithered and plain, and each
 * path ends in packed 8-bit RGB, so the same measures apply to all four results. The encoder's
 * result is read back through the decoder, while the baseline's is rebuilt from its palette and
 * indexes. A failure in either path aborts the process, so no row is printed from a broken result.
 */
#include "quantise_table.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "colour_word.h"
#include "encode/encoder.h"
#include "kvr.h"
#include "quantise_pictures.h"
#include "two_pass_quantise.h"

namespace bench {

namespace {

using fixtures::Bytes;
using fixtures::RgbPicture;

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;

// What a reader shows of the picture the tool's encoder makes (one quantiser thread), or empty
// when the picture needed no quantising at that depth.
Bytes EncoderShown(const RgbPicture& picture, kvr_variant variant, bool dither) {
  kvr::RgbImage image;
  image.width = picture.width;
  image.height = picture.height;
  image.rgb = picture.rgb;
  encoder::EncodeOptions options;
  options.variant = variant;
  options.dither = dither;
  encoder::EncodedPicture encoded;
  // The thread count is not part of the options, so it has to be set before the encode it applies
  // to.
  encoder::SetQuantiserThreads(1);
  if (!encoder::EncodePicture(image, options, &encoded).ok()) std::abort();
  if (!encoded.quantised) return {};
  void* pixels = nullptr;
  size_t size = 0;
  if (kvr_decode_alloc(encoded.bytes.data(), encoded.bytes.size(), KVR_FORMAT_RGB8, &pixels, &size, nullptr,
                       nullptr) != KVR_OK) {
    std::abort();
  }
  const uint8_t* rgb = static_cast<const uint8_t*>(pixels);
  // The decoder allocated the pixels, so they are copied out before kvr_free releases them.
  Bytes shown(rgb, rgb + size);
  kvr_free(pixels);
  return shown;
}

// Looks each index up in the palette of 16-bit words and widens the word to three bytes, so
// 307,200 indexes give 921,600 bytes.
Bytes TwoPassShown(const RgbPicture& picture, uint32_t colours, bool dither) {
  const libkvr::RgbPixels pixels{picture.width, picture.height, picture.rgb.data()};
  std::vector<uint16_t> palette;
  std::vector<uint8_t> indexes;
  if (baseline::TwoPassQuantiseToWords(pixels, colours, {dither, 1, nullptr, nullptr}, &palette, &indexes) != KVR_OK) {
    std::abort();
  }
  Bytes shown;
  for (uint8_t index : indexes) {
    const Rgb8 c = WidenColourWord(palette[index]);
    shown.insert(shown.end(), {c.red, c.green, c.blue});
  }
  return shown;
}

// The count is converted to double before dividing, since an integer division would give 0 for any
// share below one. With 76,800 of 307,200 pixels flagged the result is 0.25, printed as 25%.
double FlatShare(const RgbPicture& picture) {
  size_t flat = 0;
  const std::vector<bool> interior = fixtures::FlatInterior(picture);
  for (bool f : interior) flat += f ? 1 : 0;
  return double(flat) / double(interior.size());
}

}  // namespace

void PrintQuantiseTable() {
  const std::vector<RgbPicture> pictures = {
      fixtures::AntialiasedShapes(kWidth, kHeight, 6, 1),  fixtures::AntialiasedShapes(kWidth, kHeight, 14, 2),
      fixtures::AntialiasedShapes(kWidth, kHeight, 40, 7), fixtures::AntialiasedText(kWidth, kHeight, 3, 4),
      fixtures::AntialiasedText(kWidth, kHeight, 30, 6),   fixtures::Gradient(kWidth, kHeight),
      fixtures::PhotoLike(kWidth, kHeight, 1),             fixtures::PhotoLike(kWidth, kHeight, 2)};
  std::printf("\nQuantised pictures, %u x %u, one quantiser thread: flat share kept (of the pixels inside flat\n"
              "areas, those shown in their area's colour) and PSNR, for kvr encode's encoder (new) and the\n"
              "two-run quantisation (before); a picture with no more words than the palette is not quantised:\n",
              kWidth, kHeight);
  std::printf("%-14s %5s %6s | %-27s | %-27s | %s\n", "picture", "flat", "depth", "dithered: flat kept new/before",
              "dithered: PSNR new/before", "plain: PSNR new/before, pixels differing");
  for (const RgbPicture& picture : pictures) {
    // The variant and the colour count must agree, as the encoder is told only the variant and the
    // baseline only the count.
    for (const auto& [variant, colours] : {std::pair{KVR_VARIANT_pp, 16u}, std::pair{KVR_VARIANT_PP, 256u}}) {
      const Bytes dithered = EncoderShown(picture, variant, true);
      // An empty result means nothing was quantised, so the row is left out before the baseline
      // runs.
      if (dithered.empty()) continue;
      const Bytes plain = EncoderShown(picture, variant, false);
      const Bytes ditheredBefore = TwoPassShown(picture, colours, true);
      const Bytes plainBefore = TwoPassShown(picture, colours, false);
      size_t differ = 0;
      // Steps one RGB pixel at a time, so a pixel that differs in two channels still counts once.
      // Both buffers must have the same length.
      for (size_t k = 0; k < plain.size(); k += 3) {
        differ += (plain[k] != plainBefore[k] || plain[k + 1] != plainBefore[k + 1] || plain[k + 2] != plainBefore[k + 2]) ? 1 : 0;
      }
      std::printf("%-14s %4.0f%% %6s | %12.1f%% / %6.1f%%     | %9.2f / %5.2f dB        | %5.2f / %5.2f dB, %zu\n",
                  picture.name.c_str(), 100 * FlatShare(picture), kvr_variant_name(variant),
                  100 * fixtures::FlatShareKept(picture, dithered), 100 * fixtures::FlatShareKept(picture, ditheredBefore),
                  fixtures::Psnr(picture, dithered), fixtures::Psnr(picture, ditheredBefore), fixtures::Psnr(picture, plain),
                  fixtures::Psnr(picture, plainBefore), differ);
    }
  }
  std::fflush(stdout);
}

}  // namespace bench
