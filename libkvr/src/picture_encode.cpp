#include "picture_encode.h"

#include <utility>

#include "colour_word.h"
#include "picture_write.h"

namespace libkvr {

namespace {

constexpr uint32_t kWords = 65536;
constexpr uint32_t kMostPaletteEntries = 256;

// The pixels' colour words; how many distinct words they hold; and the first of those words in
// order of first appearance, up to one more than the largest palette, which is all that choosing
// a variant and indexing exactly need.
struct MappedPicture {
  std::vector<uint16_t> words;
  uint32_t distinctCount = 0;
  std::vector<uint16_t> distinct;
};

MappedPicture MapColours(const RgbPixels& image) {
  MappedPicture mapped;
  const size_t pixels = size_t{image.width} * image.height;
  mapped.words.resize(pixels);
  std::vector<bool> seen(kWords, false);
  for (size_t k = 0; k < pixels; ++k) {
    const uint8_t* p = &image.rgb[3 * k];
    const uint16_t word = NearestColourWord(Rgb8{p[0], p[1], p[2]});
    mapped.words[k] = word;
    if (seen[word]) continue;
    seen[word] = true;
    ++mapped.distinctCount;
    if (mapped.distinct.size() <= kMostPaletteEntries) mapped.distinct.push_back(word);
  }
  return mapped;
}

PictureVariant ChooseVariant(const EncodeChoice& choice, uint32_t distinctWords) {
  if (!choice.automatic) return choice.variant;
  if (distinctWords <= TraitsOf(PictureVariant::Short4).paletteEntries) return PictureVariant::Short4;
  if (distinctWords <= TraitsOf(PictureVariant::Short8).paletteEntries) return PictureVariant::Short8;
  return PictureVariant::Direct;
}

// The palette of the distinct words and every pixel's index into it. Precondition: at most 256
// distinct words.
void IndexExactly(const MappedPicture& mapped, std::vector<uint16_t>* palette,
                  std::vector<uint8_t>* indexes) {
  std::vector<uint8_t> indexOf(kWords, 0);
  for (size_t k = 0; k < mapped.distinct.size(); ++k) {
    indexOf[mapped.distinct[k]] = static_cast<uint8_t>(k);
  }
  *palette = mapped.distinct;
  indexes->resize(mapped.words.size());
  for (size_t k = 0; k < mapped.words.size(); ++k) (*indexes)[k] = indexOf[mapped.words[k]];
}

// A 4-bit picture of an odd pixel count stores no index for its last pixel, which a reader shows
// as entry 0: that pixel's entry is swapped to the front.
void PutLastPixelAtEntryZero(std::vector<uint16_t>& palette, std::vector<uint8_t>& indexes) {
  const uint8_t last = indexes.back();
  if (last == 0) return;
  std::swap(palette[0], palette[last]);
  for (uint8_t& index : indexes) {
    if (index == 0) {
      index = last;
    } else if (index == last) {
      index = 0;
    }
  }
}

uint32_t CountDistinct(const std::vector<uint16_t>& palette, const std::vector<uint8_t>& indexes) {
  std::vector<bool> used(palette.size(), false);
  std::vector<bool> seen(kWords, false);
  uint32_t count = 0;
  for (uint8_t index : indexes) {
    if (used[index]) continue;
    used[index] = true;
    if (!seen[palette[index]]) {
      seen[palette[index]] = true;
      ++count;
    }
  }
  return count;
}

}  // namespace

kvr_error EncodePicture(const RgbPixels& image, const EncodeChoice& choice, EncodedPicture* picture) {
  if (image.width < 1 || image.width > kMaxSide || image.height < 1 || image.height > kMaxSide) return KVR_ESIZE;
  const uint32_t pixels = image.width * image.height;
  if (!choice.automatic && choice.variant == PictureVariant::Long4 && pixels % 2 != 0) return KVR_EODD;

  const MappedPicture mapped = MapColours(image);
  EncodedPicture out;
  out.variant = ChooseVariant(choice, mapped.distinctCount);
  out.bytes.resize(PictureLength(out.variant, image.width, image.height));
  if (out.variant == PictureVariant::Direct) {
    out.colours = mapped.distinctCount;
    WriteDirectPicture(image.width, image.height, mapped.words.data(), out.bytes.data());
    *picture = std::move(out);
    return KVR_OK;
  }

  std::vector<uint16_t> palette;
  std::vector<uint8_t> indexes;
  const uint32_t entries = TraitsOf(out.variant).paletteEntries;
  if (mapped.distinctCount <= entries) {
    IndexExactly(mapped, &palette, &indexes);
  } else {
    const kvr_error error = QuantiseToWords(image, entries, choice.quantiser, &palette, &indexes);
    if (error != KVR_OK) return error;
    out.quantised = true;
  }
  if (TraitsOf(out.variant).depth == 4 && pixels % 2 != 0) PutLastPixelAtEntryZero(palette, indexes);
  out.colours = CountDistinct(palette, indexes);
  WriteIndexedPicture(out.variant, image.width, image.height, palette.data(), static_cast<uint32_t>(palette.size()),
                      indexes.data(), out.bytes.data());
  *picture = std::move(out);
  return KVR_OK;
}

}  // namespace libkvr
