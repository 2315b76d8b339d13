/*
 * Decodes fixtures with libkvr and builds new ones with its encoders, so that tests can compare
 * GIMP's results with the library's own. Single pictures and pack entries share DecodeAs, which
 * takes the library call as a function and fills a Picture whose info is already set. The readers
 * record a gtest failure when libkvr refuses the bytes, while the builders throw, so a caller
 * never receives a half-made fixture.
 */
#include "kvr_reads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace gimp_test {

namespace {

// Copies only the first `count` entries, so comparing two results also compares the palettes'
// lengths.
std::vector<Rgb> Entries(const kvr_palette& palette) {
  std::vector<Rgb> entries(palette.count);
  for (uint32_t i = 0; i < palette.count; ++i) entries[i] = {palette.rgb[i][0], palette.rgb[i][1], palette.rgb[i][2]};
  return entries;
}

// Decodes with `decode(format, out, size, palette)` into `picture`, whose info is set.
template <typename DecodeInto>
void DecodeAs(Picture* picture, DecodeInto decode) {
  // The ASSERT macros return from this function alone, which therefore has to be void; after a
  // failure the caller carries on with a partly filled picture.
  size_t size = 0;
  ASSERT_EQ(kvr_decoded_size(&picture->info, KVR_FORMAT_RGB8, &size), KVR_OK);
  picture->rgb.resize(size);
  kvr_palette palette;
  ASSERT_EQ(decode(KVR_FORMAT_RGB8, picture->rgb.data(), size, &palette), KVR_OK);
  // Direct colour has no palette, so indexes and palette stay empty, and tests can compare that
  // empty palette with an RGB image's colour map.
  if (picture->info.depth == 24) return;
  // RGB8 takes three bytes a pixel and INDEX8 one: a 4 × 2 picture has 24 bytes of colours and 24
  // / 3 = 8 indexes.
  picture->indexes.resize(size / 3);
  ASSERT_EQ(decode(KVR_FORMAT_INDEX8, picture->indexes.data(), size / 3, &palette), KVR_OK);
  picture->palette = Entries(palette);
}

}  // namespace

Picture Decode(const fixtures::Bytes& bytes) {
  Picture picture;
  kvr_probe_result probe;
  EXPECT_EQ(kvr_probe(bytes.data(), bytes.size(), &probe), KVR_OK);
  picture.info = probe.picture;
  DecodeAs(&picture, [&bytes](kvr_format format, void* out, size_t size, kvr_palette* palette) {
    return kvr_decode(bytes.data(), bytes.size(), format, out, size, nullptr, palette);
  });
  return picture;
}

std::vector<Picture> DecodePack(const fixtures::Bytes& bytes) {
  kvr_pack* pack = nullptr;
  std::vector<Picture> pictures;
  // A refused pack gives an empty list as well as a test failure, so callers should check the
  // count before they index into it.
  if (kvr_pack_open(bytes.data(), bytes.size(), &pack) != KVR_OK) {
    ADD_FAILURE() << "libkvr cannot walk the pack";
    return pictures;
  }
  for (size_t i = 0; i < kvr_pack_count(pack); ++i) {
    kvr_entry entry;
    kvr_pack_entry(pack, i, &entry);
    Picture picture;
    picture.info = entry.picture;
    // Entries are decoded through the open pack, so it is closed only after the loop.
    DecodeAs(&picture, [pack, i](kvr_format format, void* out, size_t size, kvr_palette* palette) {
      return kvr_pack_decode(pack, i, format, out, size, palette);
    });
    pictures.push_back(picture);
  }
  kvr_pack_close(pack);
  return pictures;
}

std::vector<kvr_variant> PackVariants(const fixtures::Bytes& bytes) {
  std::vector<kvr_variant> variants;
  for (const Picture& picture : DecodePack(bytes)) variants.push_back(picture.info.variant);
  return variants;
}

fixtures::Bytes Encode(const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height, kvr_variant variant) {
  const kvr_encode_options options = {variant, 0, 1, nullptr, nullptr};
  void* out = nullptr;
  size_t size = 0;
  if (kvr_encode(rgb.data(), width, height, KVR_FORMAT_RGB8, &options, &out, &size, nullptr) != KVR_OK) {
    throw std::runtime_error("kvr_encode refused a fixture");
  }
  // The encoder allocated the output, so it is copied and then released with kvr_free.
  fixtures::Bytes bytes(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + size);
  kvr_free(out);
  return bytes;
}

fixtures::Bytes EncodeIndexed(const std::vector<uint8_t>& indexes, uint32_t width, uint32_t height,
                              const std::vector<Rgb>& palette, kvr_variant variant) {
  kvr_palette colours{};
  colours.count = static_cast<uint32_t>(palette.size());
  for (size_t i = 0; i < palette.size(); ++i) std::copy(palette[i].begin(), palette[i].end(), colours.rgb[i]);
  size_t size = 0;
  fixtures::Bytes bytes;
  // When libkvr refuses the size, `bytes` stays empty and the test below throws before anything is
  // encoded.
  if (kvr_picture_size(variant, width, height, &size) == KVR_OK) bytes.resize(size);
  if (bytes.empty() ||
      kvr_encode_indexed(indexes.data(), width, height, &colours, variant, bytes.data(), size) != KVR_OK) {
    throw std::runtime_error("kvr_encode_indexed refused a fixture");
  }
  return bytes;
}

fixtures::Bytes WritePack(const std::vector<fixtures::Bytes>& pictures) {
  std::vector<const void*> bytes;
  std::vector<size_t> sizes;
  for (const fixtures::Bytes& picture : pictures) {
    bytes.push_back(picture.data());
    sizes.push_back(picture.size());
  }
  size_t size = 0;
  // A first call without a buffer only asks for the size; the second writes into a buffer of
  // exactly that size.
  if (kvr_pack_write(bytes.data(), sizes.data(), bytes.size(), nullptr, 0, &size) != KVR_OK) {
    throw std::runtime_error("kvr_pack_write refused the fixtures");
  }
  fixtures::Bytes pack(size);
  kvr_pack_write(bytes.data(), sizes.data(), bytes.size(), pack.data(), pack.size(), &size);
  return pack;
}

void ExpectLayerHolds(const LayerSeen& layer, const Picture& picture, bool indexed) {
  EXPECT_EQ(layer.width, picture.info.width);
  EXPECT_EQ(layer.height, picture.info.height);
  EXPECT_EQ(layer.channels, indexed ? 1 : 3);
  // Compared inside EXPECT_TRUE so that a mismatch prints one line, not two whole pixel arrays.
  EXPECT_TRUE(layer.pixels == (indexed ? picture.indexes : picture.rgb)) << layer.name << ": pixels differ from libkvr's";
}

// The set drops repeats and sorts by red, then green, then blue, so the result doesn't depend on
// pixel order: blue, red, blue gives {0,0,255}, {255,0,0}.
std::vector<Rgb> DistinctColours(const std::vector<uint8_t>& rgb) {
  std::set<Rgb> colours;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) colours.insert({rgb[i], rgb[i + 1], rgb[i + 2]});
  return {colours.begin(), colours.end()};
}

}  // namespace gimp_test
