#include "palette_quantise.h"

#include <libimagequant.h>
#include <omp.h>

#include <memory>

#include "colour_word.h"
#include "nearest_word.h"

namespace libkvr {

namespace {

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
// `*run`) for at most `maxColours` colours.
kvr_error Quantise(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height, uint32_t maxColours,
                   const QuantiserSettings& settings, Run* run) {
  run->attr.reset(settings.malloc != nullptr ? liq_attr_create_with_allocator(settings.malloc, settings.free)
                                             : liq_attr_create());
  if (!run->attr) return KVR_ENOMEM;
  liq_error rc = liq_set_max_colors(run->attr.get(), static_cast<int>(maxColours));
  if (rc != LIQ_OK) return QuantiserFailure(rc);
  run->image.reset(liq_image_create_rgba(run->attr.get(), rgba.data(), static_cast<int>(width),
                                         static_cast<int>(height), 0));
  if (!run->image) return KVR_ENOMEM;
  liq_result* result = nullptr;
  rc = liq_image_quantize(run->image.get(), run->attr.get(), &result);
  if (rc != LIQ_OK) return QuantiserFailure(rc);
  run->result.reset(result);
  return KVR_OK;
}

// The words nearest to the palette's entries, each once, and for every entry the index of its
// word among them.
struct PaletteWords {
  std::vector<uint16_t> words;
  std::vector<uint8_t> indexOfEntry;
};

PaletteWords WordsOf(const liq_palette* palette) {
  PaletteWords out;
  for (unsigned k = 0; k < palette->count; ++k) {
    const liq_color& c = palette->entries[k];
    const uint16_t word = NearestColourWord(Rgb8{c.r, c.g, c.b});
    size_t at = 0;
    while (at < out.words.size() && out.words[at] != word) ++at;
    if (at == out.words.size()) out.words.push_back(word);
    out.indexOfEntry.push_back(static_cast<uint8_t>(at));
  }
  return out;
}

}  // namespace

kvr_error QuantiseToWords(const RgbPixels& image, uint32_t maxColours, const QuantiserSettings& settings,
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

  Run run;
  kvr_error error = Quantise(rgba, image.width, image.height, maxColours, settings, &run);
  if (error != KVR_OK) return error;

  if (!settings.dither) {
    // Every pixel to the nearest of the palette's words.
    PaletteWords words = WordsOf(liq_get_palette(run.result.get()));
    std::vector<uint8_t> mapped;
    MapToNearestWords(image, words.words, &mapped);
    *palette = std::move(words.words);
    *indexes = std::move(mapped);
    return KVR_OK;
  }

  // Dithered against the palette's own colours, then every entry shown as its word: only the
  // palette's error is spread, and the words' rounding stays where it falls.
  liq_error rc = liq_set_dithering_level(run.result.get(), 1.0f);
  if (rc != LIQ_OK) return QuantiserFailure(rc);
  std::vector<uint8_t> mapped(pixels);
  rc = liq_write_remapped_image(run.result.get(), run.image.get(), mapped.data(), mapped.size());
  if (rc != LIQ_OK) return QuantiserFailure(rc);
  // The palette is read after the mapping, which refines it.
  PaletteWords words = WordsOf(liq_get_palette(run.result.get()));
  for (uint8_t& index : mapped) {
    if (index >= words.indexOfEntry.size()) return KVR_EQUANTISE;  // an index outside its own palette
    index = words.indexOfEntry[index];
  }
  *palette = std::move(words.words);
  *indexes = std::move(mapped);
  return KVR_OK;
}

}  // namespace libkvr
