#include "two_pass_quantise.h"

#include <libimagequant.h>
#include <omp.h>

#include <memory>

#include "colour_word.h"

namespace baseline {

namespace {

using libkvr::QuantiserSettings;
using libkvr::RgbPixels;

struct AttrDeleter {
  void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
};
struct ImageDeleter {
  void operator()(liq_image* image) const { liq_image_destroy(image); }
};
struct ResultDeleter {
  void operator()(liq_result* result) const { liq_result_destroy(result); }
};
// One run of the quantiser, its objects destroyed in the reverse of their making.
struct Run {
  std::unique_ptr<liq_attr, AttrDeleter> attr;
  std::unique_ptr<liq_image, ImageDeleter> image;
  std::unique_ptr<liq_result, ResultDeleter> result;
};

// The quantiser's failures: its own allocations, and the rest.
kvr_error QuantiserFailure(liq_error error) { return error == LIQ_OUT_OF_MEMORY ? KVR_ENOMEM : KVR_EQUANTISE; }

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

// Runs the quantiser over `rgba` (the pixels of a width × height picture, which must outlive
// `*run`) for at most `maxColours` colours, with `fixed` colours that it must use as they are.
// With as many fixed colours as the limit, the palette is exactly those colours and the run only
// maps the pixels to them.
kvr_error Quantise(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height,
                   uint32_t maxColours, const std::vector<uint16_t>& fixed, const QuantiserSettings& settings,
                   Run* run) {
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
    rc = liq_image_add_fixed_color(run->image.get(),
                                   liq_color{colour.red, colour.green, colour.blue, 255});
    if (rc != LIQ_OK) return QuantiserFailure(rc);
  }
  liq_result* result = nullptr;
  rc = liq_image_quantize(run->image.get(), run->attr.get(), &result);
  if (rc != LIQ_OK) return QuantiserFailure(rc);
  run->result.reset(result);
  return KVR_OK;
}

// The words nearest to the result's palette, each once.
std::vector<uint16_t> PaletteWords(const liq_palette* palette) {
  std::vector<uint16_t> words;
  for (unsigned k = 0; k < palette->count; ++k) {
    const liq_color& c = palette->entries[k];
    const uint16_t word = NearestColourWord(Rgb8{c.r, c.g, c.b});
    bool seen = false;
    for (uint16_t have : words) seen = seen || have == word;
    if (!seen) words.push_back(word);
  }
  return words;
}

}  // namespace

kvr_error TwoPassQuantiseToWords(const RgbPixels& image, uint32_t maxColours, const QuantiserSettings& settings,
                          std::vector<uint16_t>* palette, std::vector<uint8_t>* indexes) {
  const QuantiserThreads threads(settings.threads);
  const size_t pixels = size_t{image.width} * image.height;
  std::vector<uint8_t> rgba(4 * pixels);
  for (size_t k = 0; k < pixels; ++k) {
    rgba[4 * k] = image.rgb[3 * k];
    rgba[4 * k + 1] = image.rgb[3 * k + 1];
    rgba[4 * k + 2] = image.rgb[3 * k + 2];
    rgba[4 * k + 3] = 255;
  }

  // First run: the palette for the picture's own colours, moved to words.
  std::vector<uint16_t> words;
  {
    Run first;
    const kvr_error error = Quantise(rgba, image.width, image.height, maxColours, {}, settings, &first);
    if (error != KVR_OK) return error;
    words = PaletteWords(liq_get_palette(first.result.get()));
  }
  if (words.size() == 1) {
    // Every colour moved to one word: nothing is left to map. (The quantiser takes no limit
    // below 2.)
    *palette = words;
    indexes->assign(pixels, 0);
    return KVR_OK;
  }

  // Second run: the pixels mapped to exactly those words.
  Run second;
  const kvr_error error = Quantise(rgba, image.width, image.height, static_cast<uint32_t>(words.size()),
                                   words, settings, &second);
  if (error != KVR_OK) return error;
  liq_error rc = liq_set_dithering_level(second.result.get(), settings.dither ? 1.0f : 0.0f);
  if (rc != LIQ_OK) return QuantiserFailure(rc);
  std::vector<uint8_t> mapped(pixels);
  rc = liq_write_remapped_image(second.result.get(), second.image.get(), mapped.data(), mapped.size());
  if (rc != LIQ_OK) return QuantiserFailure(rc);
  // The palette is read after the mapping, which may reorder it.
  const liq_palette* final = liq_get_palette(second.result.get());
  std::vector<uint16_t> finalWords(final->count);
  for (unsigned k = 0; k < final->count; ++k) {
    const liq_color& c = final->entries[k];
    finalWords[k] = NearestColourWord(Rgb8{c.r, c.g, c.b});
  }
  for (uint8_t index : mapped) {
    if (index >= finalWords.size()) return KVR_EQUANTISE;  // an index outside its own palette
  }
  *palette = std::move(finalWords);
  *indexes = std::move(mapped);
  return KVR_OK;
}

}  // namespace baseline
