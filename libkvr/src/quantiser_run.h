// What every use of libimagequant here shares: its objects owned and destroyed in order, its
// failures as libkvr's errors, the caller's OpenMP threads set and put back, the pixels in the
// RGBA form it reads, and one run of it.
#pragma once

#include <libimagequant.h>
#include <omp.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "colour_word.h"
#include "kvr.h"
#include "palette_quantise.h"

namespace libkvr {

struct QuantiserAttrDeleter {
  void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
};
struct QuantiserImageDeleter {
  void operator()(liq_image* image) const { liq_image_destroy(image); }
};
struct QuantiserResultDeleter {
  void operator()(liq_result* result) const { liq_result_destroy(result); }
};
// One run of the quantiser, its objects destroyed in the reverse of their making.
struct QuantiserRun {
  std::unique_ptr<liq_attr, QuantiserAttrDeleter> attr;
  std::unique_ptr<liq_image, QuantiserImageDeleter> image;
  std::unique_ptr<liq_result, QuantiserResultDeleter> result;
};

// The quantiser's failures: its own allocations, and the rest.
inline kvr_error QuantiserFailure(liq_error error) {
  return error == LIQ_OUT_OF_MEMORY ? KVR_ENOMEM : KVR_EQUANTISE;
}

// Sets the calling thread's OpenMP threads for a quantisation, and puts back what was there: the
// setting is the caller's (a thread of a tool's worker pool, say), which a library must not
// change behind its back.
class QuantiserThreads {
 public:
  explicit QuantiserThreads(unsigned threads) : before_(omp_get_max_threads()), set_(threads != 0) {
    if (set_) omp_set_num_threads(static_cast<int>(threads));
  }
  ~QuantiserThreads() {
    if (set_) omp_set_num_threads(before_);
  }
  QuantiserThreads(const QuantiserThreads&) = delete;
  QuantiserThreads& operator=(const QuantiserThreads&) = delete;

 private:
  int before_;
  bool set_;
};

// The picture's pixels, opaque, four bytes a pixel as the quantiser reads them.
inline std::vector<uint8_t> OpaqueRgba(const RgbPixels& image) {
  const size_t pixels = size_t{image.width} * image.height;
  std::vector<uint8_t> rgba(4 * pixels);
  for (size_t k = 0; k < pixels; ++k) {
    rgba[4 * k] = image.rgb[3 * k];
    rgba[4 * k + 1] = image.rgb[3 * k + 1];
    rgba[4 * k + 2] = image.rgb[3 * k + 2];
    rgba[4 * k + 3] = 255;
  }
  return rgba;
}

// Runs the quantiser over `rgba` (the pixels of a width × height picture, which must outlive
// `*run`) for at most `maxColours` colours, with `fixed` colour words (widened) that it must use
// as they are. With as many fixed colours as the limit, the palette is exactly those colours and
// the run only maps the pixels to them.
inline kvr_error RunQuantiser(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height,
                              uint32_t maxColours, const std::vector<uint16_t>& fixed,
                              const QuantiserSettings& settings, QuantiserRun* run) {
  run->attr.reset(settings.malloc != nullptr ? liq_attr_create_with_allocator(settings.malloc, settings.free)
                                             : liq_attr_create());
  if (!run->attr) return KVR_ENOMEM;
  liq_error rc = liq_set_max_colors(run->attr.get(), static_cast<int>(maxColours));
  if (rc != LIQ_OK) return QuantiserFailure(rc);
  run->image.reset(liq_image_create_rgba(run->attr.get(), rgba.data(), static_cast<int>(width),
                                         static_cast<int>(height), 0));
  if (!run->image) return KVR_ENOMEM;
  for (uint16_t word : fixed) {
    const Rgb8 colour = WidenColourWord(word);
    rc = liq_image_add_fixed_color(run->image.get(), liq_color{colour.red, colour.green, colour.blue, 255});
    if (rc != LIQ_OK) return QuantiserFailure(rc);
  }
  liq_result* result = nullptr;
  rc = liq_image_quantize(run->image.get(), run->attr.get(), &result);
  if (rc != LIQ_OK) return QuantiserFailure(rc);
  run->result.reset(result);
  return KVR_OK;
}

}  // namespace libkvr
