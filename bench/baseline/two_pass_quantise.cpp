#include "two_pass_quantise.h"

#include "colour_word.h"
#include "quantiser_run.h"

namespace baseline {

namespace {

using libkvr::OpaqueRgba;
using libkvr::QuantiserFailure;
using libkvr::QuantiserRun;
using libkvr::QuantiserSettings;
using libkvr::QuantiserThreads;
using libkvr::RgbPixels;
using libkvr::RunQuantiser;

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
  const std::vector<uint8_t> rgba = OpaqueRgba(image);

  // First run: the palette for the picture's own colours, moved to words.
  std::vector<uint16_t> words;
  {
    QuantiserRun first;
    const kvr_error error = RunQuantiser(rgba, image.width, image.height, maxColours, {}, settings, &first);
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
  QuantiserRun second;
  const kvr_error error = RunQuantiser(rgba, image.width, image.height, static_cast<uint32_t>(words.size()),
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
