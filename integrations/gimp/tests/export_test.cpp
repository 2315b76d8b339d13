// Exporting from GIMP: the variants asked of RGB and indexed images, quantisation, the colour
// map's fit, transparency and sizes KVR cannot hold; each file read back with libkvr.
#include <gtest/gtest.h>

#include <algorithm>

#include "gimp_fixtures.h"
#include "gimp_session.h"
#include "kvr_reads.h"

namespace gimp_test {
namespace {

// The pixels of an RGB image of 5 colours, and of one of thousands; GIMP opens them from direct
// colour pictures, so what it holds is what libkvr decodes of those (Opened).
const std::vector<uint8_t> kFewColours = RgbOfColours(6, 5, 5, 31);
const std::vector<uint8_t> kManyColours = [] {
  const fixtures::Bytes rgb = fixtures::PhotoLikeRgb(64, 48);
  return std::vector<uint8_t>(rgb.begin(), rgb.end());
}();

const fixtures::NamedBytes& Encoded(const char* name) {
  static const std::vector<fixtures::NamedBytes> pictures = EncoderPictures();
  return *std::find_if(pictures.begin(), pictures.end(), [name](const auto& p) { return p.name == name; });
}

// Entries 5 and 9 of the 4-bit picture's palette replaced by colours no colour word shows.
std::vector<Rgb> OffGridColourMap() {
  std::vector<Rgb> colours = Decode(Encoded("encoded-pp-7x5").bytes).palette;
  colours[5] = {10, 20, 30};
  colours[9] = {130, 0, 255};
  return colours;
}

void Define(CaseList& cases) {
  cases.Open("few", cases.Write("few.kvr", Encode(kFewColours, 6, 5, KVR_VARIANT_DC)),
             {{"few-pp.kvr", "pp"}, {"few-PP.kvr", "PP"}, {"few-auto.kvr", "auto"}, {"few-pp4.kvr", "pp4"},
              {"few-dither-2.kvr", "pp", 2}});
  cases.Open("many", cases.Write("many.kvr", Encode(kManyColours, 64, 48, KVR_VARIANT_DC)),
             {{"many-PP.kvr", "PP"}, {"many-PP-dithered.kvr", "PP", 1}, {"many-auto.kvr", "auto"}});
  cases.Open("indexed-PP", cases.Write("indexed-PP.kvr", Encoded("encoded-PP-33x9").bytes),
             {{"PP-auto.kvr", "auto"}, {"PP-long8.kvr", "long8"}, {"PP-DC.kvr", "DC"}, {"PP-pp.kvr", "pp"},
              {"PP-long4.kvr", "long4"}});
  cases.Open("indexed-long8", cases.Write("indexed-long8.kvr", Encoded("encoded-long8-12x7").bytes),
             {{"long8-auto.kvr", "auto"}});
  cases.Open("indexed-pp", cases.Write("indexed-pp.kvr", Encoded("encoded-pp-7x5").bytes), {{"pp-PP.kvr", "PP"}});
  // 7 × 5 is odd: a 4-bit picture stores no index for the last pixel, here painted entry 3.
  cases.Open("odd-last", cases.Path("indexed-pp.kvr"),
             {{"odd-auto.kvr", "auto"}, {"odd-as-opened.kvr"}, {"odd-pp.kvr", "pp"}, {"odd-long4.kvr", "long4"}},
             "(gimp-drawable-set-pixel (car (kvr-layers image)) 6 4 1 #(3))");

  std::string colour_map = "(kvr-set-colormap image #(";
  for (const Rgb& colour : OffGridColourMap()) {
    for (uint8_t channel : colour) colour_map += " " + std::to_string(channel);
  }
  cases.Open("off-grid", cases.Path("indexed-pp.kvr"), {{"off-grid.kvr"}}, colour_map + "))");
  cases.Open("transparent", cases.Path("few.kvr"), {{"transparent.kvr"}}, "(kvr-clear-rectangle image 0 0 2 1)");
  cases.Open("opaque-alpha", cases.Path("indexed-pp.kvr"), {{"opaque-alpha.kvr"}},
             "(gimp-layer-add-alpha (car (kvr-layers image)))");
  cases.New("too-large", 2049, 1, true, {{"too-large.kvr"}});
  cases.New("grey", 3, 2, false, {{"grey.kvr"}});
}
const bool kDefined = DefineCases(Define);

Picture ExportedPicture(const std::string& name, const std::string& file) {
  EXPECT_TRUE(Exported(name, file)) << file;
  return Decode(fixtures::ReadFileBytes(ScratchFile(file)));
}

// The picture GIMP opened for case `name`.
Picture Opened(const std::string& name) { return Decode(fixtures::ReadFileBytes(ScratchFile(name + ".kvr"))); }

bool LogHas(const std::string& text) { return GimpLog().find(text) != std::string::npos; }

// An RGB image of few colours asked for as 4- or 8-bit keeps every pixel, with its colours in
// the palette; auto takes the smallest variant that holds them.
TEST(Export, RgbOfFewColoursAsPalettes) {
  const Picture few = Opened("few");
  const std::vector<Rgb> colours = DistinctColours(few.rgb);
  ASSERT_EQ(colours.size(), 5u);
  for (const auto& [file, variant] : {std::pair{"few-pp.kvr", KVR_VARIANT_pp}, {"few-PP.kvr", KVR_VARIANT_PP},
                                      {"few-auto.kvr", KVR_VARIANT_pp}}) {
    SCOPED_TRACE(file);
    const Picture picture = ExportedPicture("few", file);
    EXPECT_EQ(picture.info.variant, variant);
    EXPECT_TRUE(picture.rgb == few.rgb) << "pixels differ";
    for (const Rgb& colour : colours) {
      EXPECT_NE(std::find(picture.palette.begin(), picture.palette.end(), colour), picture.palette.end());
    }
  }
}

// Arguments out of range are the caller's error, and nothing is written.
TEST(Export, ArgumentsOutOfRangeAreRefused) {
  for (const char* file : {"few-pp4.kvr", "few-dither-2.kvr"}) {
    EXPECT_FALSE(Exported("few", file)) << file;
    EXPECT_FALSE(fixtures::FileExists(ScratchFile(file))) << file;
  }
  EXPECT_TRUE(LogHas("no variant is called \"pp4\""));
  EXPECT_TRUE(LogHas("dither is 0 or 1, and pack -1, 0 or 1"));
}

// More colours than an 8-bit palette holds are reduced to at most 256, differently with dither;
// auto keeps them all in direct colour.
TEST(Export, RgbOfManyColoursQuantised) {
  const Picture many = Opened("many");
  ASSERT_GT(DistinctColours(many.rgb).size(), 256u);
  const Picture plain = ExportedPicture("many", "many-PP.kvr");
  const Picture dithered = ExportedPicture("many", "many-PP-dithered.kvr");
  for (const Picture* picture : {&plain, &dithered}) {
    EXPECT_EQ(picture->info.variant, KVR_VARIANT_PP);
    EXPECT_LE(DistinctColours(picture->rgb).size(), 256u);
    EXPECT_GT(DistinctColours(picture->rgb).size(), 16u);
  }
  EXPECT_FALSE(plain.indexes == dithered.indexes);
  const Picture kept = ExportedPicture("many", "many-auto.kvr");
  EXPECT_EQ(kept.info.variant, KVR_VARIANT_DC);
  EXPECT_TRUE(kept.rgb == many.rgb);
}

// An indexed image keeps its indexes and colour map in every variant whose palette holds the map
// (auto: the short header, 4-bit only for at most 16 entries); a smaller palette reduces its
// colours, direct colour keeps them, and an odd pixel count cannot be long4.
TEST(Export, IndexedInTheVariantAsked) {
  const Picture original = Decode(Encoded("encoded-PP-33x9").bytes);
  struct Row {
    const char* name;
    const char* file;
    kvr_variant variant;
    bool indexes_kept;
  };
  for (const Row& row : {Row{"indexed-PP", "PP-auto.kvr", KVR_VARIANT_PP, true},
                         Row{"indexed-PP", "PP-long8.kvr", KVR_VARIANT_LONG8, true},
                         Row{"indexed-long8", "long8-auto.kvr", KVR_VARIANT_PP, true},
                         Row{"indexed-pp", "pp-PP.kvr", KVR_VARIANT_PP, true},
                         Row{"indexed-PP", "PP-DC.kvr", KVR_VARIANT_DC, false}}) {
    SCOPED_TRACE(row.file);
    const Picture source = Opened(row.name);
    const Picture picture = ExportedPicture(row.name, row.file);
    EXPECT_EQ(picture.info.variant, row.variant);
    EXPECT_TRUE(picture.rgb == source.rgb) << "pixels differ";
    if (row.indexes_kept) {
      EXPECT_TRUE(picture.indexes == source.indexes) << "indexes differ";
      EXPECT_TRUE(std::equal(source.palette.begin(), source.palette.end(), picture.palette.begin()));
    }
  }
  EXPECT_TRUE(fixtures::ReadFileBytes(ScratchFile("PP-auto.kvr")) == Encoded("encoded-PP-33x9").bytes);

  const Picture reduced = ExportedPicture("indexed-PP", "PP-pp.kvr");
  EXPECT_EQ(reduced.info.variant, KVR_VARIANT_pp);
  EXPECT_GT(DistinctColours(original.rgb).size(), 16u);
  EXPECT_LE(DistinctColours(reduced.rgb).size(), 16u);

  EXPECT_FALSE(Exported("indexed-PP", "PP-long4.kvr"));
  EXPECT_FALSE(fixtures::FileExists(ScratchFile("PP-long4.kvr")));
  EXPECT_TRUE(LogHas("Could not export '" + ScratchFile("PP-long4.kvr") +
                     "': the image cannot be written as long4: the long 4-bit variant cannot hold an odd number"));
}

// An indexed layer of an odd pixel count whose last index is not 0 loses no pixel: auto and as
// opened keep every index as 8-bit; pp asked for goes through colours, every pixel's colour kept.
TEST(Export, AnOddPixelCountKeepsItsLastPixel) {
  Picture opened = Decode(Encoded("encoded-pp-7x5").bytes);
  ASSERT_NE(opened.palette[3], opened.palette[0]);
  opened.indexes.back() = 3;
  std::copy(opened.palette[3].begin(), opened.palette[3].end(), opened.rgb.end() - 3);
  for (const char* file : {"odd-auto.kvr", "odd-as-opened.kvr"}) {
    SCOPED_TRACE(file);
    const Picture picture = ExportedPicture("odd-last", file);
    EXPECT_EQ(picture.info.variant, KVR_VARIANT_PP);
    EXPECT_TRUE(picture.indexes == opened.indexes) << "indexes differ";
    EXPECT_TRUE(picture.rgb == opened.rgb) << "pixels differ";
  }
  const Picture four = ExportedPicture("odd-last", "odd-pp.kvr");
  EXPECT_EQ(four.info.variant, KVR_VARIANT_pp);
  EXPECT_TRUE(four.rgb == opened.rgb) << "pixels differ";
  EXPECT_FALSE(Exported("odd-last", "odd-long4.kvr"));
}

// Colours a KVR palette cannot hold are written as the nearest it holds (worked out by hand:
// channels of v × 8, or v × 8 + 4 in all three), the rest and the indexes as they are, and the
// export says which differ and by how much.
TEST(Export, AColourMapKvrCannotHoldIsWrittenNearestWithAWarning) {
  const Picture picture = ExportedPicture("off-grid", "off-grid.kvr");
  std::vector<Rgb> want = OffGridColourMap();
  want[5] = {12, 20, 28};
  want[9] = {132, 4, 252};
  EXPECT_EQ(picture.palette, want);
  EXPECT_TRUE(picture.indexes == Decode(Encoded("encoded-pp-7x5").bytes).indexes);
  EXPECT_TRUE(LogHas("Exporting '" + ScratchFile("off-grid.kvr") +
                     "': 2 colours of the colour map cannot be held exactly by a KVR palette and will be written "
                     "as the nearest colour it holds; the largest difference is 4 in one channel (entry 9: #8200ff "
                     "becomes #8404fc)."));
}

// Transparent pixels become black, with a warning.
TEST(Export, TransparencyFlattenedOntoBlack) {
  const Picture picture = ExportedPicture("transparent", "transparent.kvr");
  std::vector<uint8_t> want = Opened("few").rgb;
  std::fill(want.begin(), want.begin() + 6, 0);  // the first two pixels of the top row
  EXPECT_TRUE(picture.rgb == want);
  EXPECT_TRUE(LogHas("Exporting '" + ScratchFile("transparent.kvr") +
                     "': the image has pixels that are not fully opaque: they are flattened onto black."));
}

// A grey image is direct colour; its white the nearest KVR shows, 31 × 8 + 4 in each channel.
TEST(Export, GreyAsDirectColour) {
  const Picture picture = ExportedPicture("grey", "grey.kvr");
  EXPECT_EQ(picture.info.variant, KVR_VARIANT_DC);
  EXPECT_TRUE(picture.rgb == std::vector<uint8_t>(3 * 2 * 3, 252));
}

// An alpha channel that leaves every pixel opaque changes nothing: the indexes are kept.
TEST(Export, AnOpaqueAlphaChannelKeepsTheIndexes) {
  ASSERT_TRUE(Exported("opaque-alpha", "opaque-alpha.kvr"));
  EXPECT_TRUE(fixtures::ReadFileBytes(ScratchFile("opaque-alpha.kvr")) == Encoded("encoded-pp-7x5").bytes);
  EXPECT_FALSE(LogHas("Exporting '" + ScratchFile("opaque-alpha.kvr") + "': the image has pixels that are not"));
}

TEST(Export, ImagesLargerThanKvrAllowsAreRefused) {
  EXPECT_FALSE(Exported("too-large", "too-large.kvr"));
  EXPECT_FALSE(fixtures::FileExists(ScratchFile("too-large.kvr")));
  EXPECT_TRUE(LogHas("Could not export '" + ScratchFile("too-large.kvr") +
                     "': the image is 2049 × 1 pixels: a KVR picture is 1 to 2048 pixels each way"));
}

}  // namespace
}  // namespace gimp_test
