/*
 * Takes a picture from raw RGB to finished bytes: EncodePicture checks the input, maps each pixel
 * to a colour word, settles the variant from the count of distinct words, and writes either the
 * words or a palette with indexes. The indexed path builds its palette exactly when the words fit
 * and gets it from the quantiser when they do not; both fill the same two vectors, so the later
 * steps need not know which ran. The size checks come first because the mapping reads three bytes
 * a pixel with no bounds check of its own.
 */
#include "encode/picture_encode.h"

#include <utility>

#include "encode/colour_word.h"
#include "encode/palette_quantise.h"
#include "core/picture_write.h"

namespace encoder {

using kvr::InfoOf;
using kvr::Rgb;
using kvr::RgbImage;
using kvr::Status;
using kvr::Variant;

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

MappedPicture MapColours(const RgbImage& image) {
  MappedPicture mapped;
  const size_t pixels = size_t{image.width} * image.height;
  mapped.words.resize(pixels);
  std::vector<bool> seen(kWords, false);
  for (size_t k = 0; k < pixels; ++k) {
    const uint8_t* p = &image.rgb[3 * k];
    const uint16_t word = NearestColourWord(Rgb{p[0], p[1], p[2]});
    mapped.words[k] = word;
    if (seen[word]) continue;
    seen[word] = true;
    ++mapped.distinctCount;
    // Tested before the push, so a list of 256 still takes one more and stops at 257, while
    // distinctCount goes on counting.
    if (mapped.distinct.size() <= kMostPaletteEntries) mapped.distinct.push_back(word);
  }
  return mapped;
}

Variant ChooseVariant(std::optional<Variant> asked, uint32_t distinctWords) {
  // A variant asked for wins even when its palette is too small; EncodePicture then quantises.
  // Otherwise 16 words give pp, 17 give PP and 257 give DC.
  if (asked) return *asked;
  if (distinctWords <= InfoOf(Variant::pp).paletteEntries) return Variant::pp;
  if (distinctWords <= InfoOf(Variant::PP).paletteEntries) return Variant::PP;
  return Variant::DC;
}

// The palette of the distinct words and every pixel's index into it. Precondition: at most 256
// distinct words.
void IndexExactly(const MappedPicture& mapped, std::vector<uint16_t>* palette,
                  std::vector<uint8_t>* indexes) {
  // One byte for each possible word makes the lookup a single read per pixel. Words outside the
  // palette stay 0, but no pixel has one, since the distinct list is complete up to 256 words.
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
  // The indexes are renamed to match the swap, so no pixel changes colour: with last = 3, palette
  // A B C D becomes D B C A and indexes 0 1 3 become 3 1 0.
  for (uint8_t& index : indexes) {
    if (index == 0) {
      index = last;
    } else if (index == last) {
      index = 0;
    }
  }
}

// Counts the words that some pixel shows: unused entries are left out and equal entries count
// once. Palette 5 5 9 7 with indexes 0 1 2 gives 2.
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

bool ParseVariantChoice(const std::string& text, std::optional<Variant>* variant) {
  if (text == "auto") {
    variant->reset();
    return true;
  }
  Variant named;
  if (!kvr::VariantNamed(text, &named)) return false;
  *variant = named;
  return true;
}

Status EncodePicture(const RgbImage& image, const EncodeOptions& options, EncodedPicture* picture) {
  Status status = kvr::CheckPictureSize(image.width, image.height);
  if (!status.ok()) return status;
  const uint64_t pixels = uint64_t{image.width} * image.height;
  if (image.rgb.size() != 3 * pixels) {
    return Status::Fail("the picture holds " + std::to_string(image.rgb.size()) +
                           " bytes of colour, not 3 for each of its " + std::to_string(pixels) +
                           " pixels");
  }
  // An empty option compares unequal to Long4, so auto passes here.
  if (options.variant == Variant::Long4 && pixels % 2 != 0) {
    return Status::Fail(std::to_string(image.width) + " × " + std::to_string(image.height) +
                           " pixels: the long 4-bit variant cannot hold an odd number of pixels");
  }

  const MappedPicture mapped = MapColours(image);
  EncodedPicture out;
  out.variant = ChooseVariant(options.variant, mapped.distinctCount);
  if (out.variant == Variant::DC) {
    out.colours = mapped.distinctCount;
    out.bytes = kvr::WriteDirectPicture(image.width, image.height, mapped.words);
    *picture = std::move(out);
    return Status::Ok();
  }

  std::vector<uint16_t> palette;
  std::vector<uint8_t> indexes;
  const uint32_t entries = InfoOf(out.variant).paletteEntries;
  if (mapped.distinctCount <= entries) {
    IndexExactly(mapped, &palette, &indexes);
  } else {
    status = QuantiseToWords(image, entries, options.dither, &palette, &indexes);
    if (!status.ok()) return status;
    out.quantised = true;
  }
  // Must come before the writing: a 3 × 3 picture stores eight indexes in 4 bytes and the ninth
  // not at all.
  if (InfoOf(out.variant).depth == 4 && pixels % 2 != 0) PutLastPixelAtEntryZero(palette, indexes);
  out.colours = CountDistinct(palette, indexes);
  out.bytes = kvr::WriteIndexedPicture(out.variant, image.width, image.height, palette, indexes);
  *picture = std::move(out);
  return Status::Ok();
}

}  // namespace encoder
