#include "palette_quantise.h"

#include "colour_word.h"
#include "nearest_word.h"
#include "quantiser_run.h"

namespace libkvr {

namespace {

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
  const std::vector<uint8_t> rgba = OpaqueRgba(image);

  QuantiserRun run;
  kvr_error error = RunQuantiser(rgba, image.width, image.height, maxColours, {}, settings, &run);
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
