// Pictures in GIMP: every picture of the fixtures opened, held to libkvr's reading of the same
// file, and exported again as opened.
#include <gtest/gtest.h>

#include "gimp_fixtures.h"
#include "gimp_session.h"
#include "kvr_reads.h"

namespace gimp_test {
namespace {

// The fixture builder's samples of every variant and shape, and pictures of every variant as
// libkvr's encoder writes them.
std::vector<fixtures::NamedBytes> Pictures() {
  std::vector<fixtures::NamedBytes> pictures = fixtures::SampleImages();
  for (auto& picture : EncoderPictures()) pictures.push_back(picture);
  return pictures;
}

// The 3 × 3 samples (4 × 2 of long4, which holds no odd pixel count) are opened from a file
// without the extension, found by their signature.
bool Unnamed(const std::string& name) {
  return name.size() > 4 && (name.compare(name.size() - 4, 4, "-3x3") == 0 || name == "long4-5x2");
}

std::string FileOf(const std::string& name) { return Unnamed(name) ? name : name + ".kvr"; }

// Exported again after a round through XCF too.
const char kThroughXcf[] = "encoded-long4-8x6";

void Define(CaseList& cases) {
  for (const auto& picture : Pictures()) {
    std::vector<Export> exports = {{"again-" + picture.name + ".kvr"}};
    if (picture.name == kThroughXcf) exports.push_back({"xcf-" + picture.name + ".kvr", "", 0, 0, false, true});
    cases.Open(picture.name, cases.Write(FileOf(picture.name), picture.bytes), exports);
  }
}
const bool kDefined = DefineCases(Define);

// A picture opens as an image of one layer at 0,0, of its size, with its pixels: an indexed
// image whose colour map is exactly the picture's palette (16 or 256 entries) and whose layer
// holds its indexes for 4 and 8 bits, an RGB image of its colours for direct colour.
TEST(Open, EveryPictureWithItsPixelsAndColourMap) {
  int unnamed = 0;
  for (const auto& fixture : Pictures()) {
    SCOPED_TRACE(fixture.name);
    const ImageSeen& image = Seen(fixture.name);
    ASSERT_TRUE(image.opened);
    unnamed += Unnamed(fixture.name);
    const Picture picture = Decode(fixture.bytes);
    const bool indexed = picture.info.depth != 24;
    EXPECT_EQ(image.base_type, indexed ? kIndexedImage : kRgbImage);
    EXPECT_EQ(image.colour_map, picture.palette);
    EXPECT_EQ(image.colour_map.size(), picture.info.depth == 4 ? 16u : picture.info.depth == 8 ? 256u : 0u);
    EXPECT_EQ(image.width, picture.info.width);
    EXPECT_EQ(image.height, picture.info.height);
    ASSERT_EQ(image.layers.size(), 1u);
    EXPECT_EQ(image.layers[0].x, 0);
    EXPECT_EQ(image.layers[0].y, 0);
    ExpectLayerHolds(image.layers[0], picture, indexed);
  }
  EXPECT_EQ(unnamed, 5) << "one picture of each variant opened without the extension";
}

// Opened and exported as opened, a picture written by libkvr's encoder comes back byte for
// byte; every picture comes back in its variant with its pixels.
TEST(RoundTrip, EveryPictureAsItWasOpened) {
  for (const auto& fixture : Pictures()) {
    SCOPED_TRACE(fixture.name);
    const std::string again = "again-" + fixture.name + ".kvr";
    ASSERT_TRUE(Exported(fixture.name, again));
    const fixtures::Bytes bytes = fixtures::ReadFileBytes(ScratchFile(again));
    if (fixture.name.rfind("encoded-", 0) == 0) {
      EXPECT_TRUE(bytes == fixture.bytes) << "not byte for byte";
    }
    const Picture original = Decode(fixture.bytes);
    const Picture exported = Decode(bytes);
    EXPECT_EQ(exported.info.variant, original.info.variant);
    EXPECT_EQ(exported.info.length, bytes.size());
    EXPECT_TRUE(exported.rgb == original.rgb) << "pixels differ";
  }
}

// What the plug-in remembers of the file it opened (here its long header) lives through XCF.
TEST(RoundTrip, APictureThroughXcf) {
  const std::string file = std::string("xcf-") + kThroughXcf + ".kvr";
  ASSERT_TRUE(Exported(kThroughXcf, file));
  for (const auto& fixture : Pictures()) {
    if (fixture.name == kThroughXcf) {
      EXPECT_TRUE(fixtures::ReadFileBytes(ScratchFile(file)) == fixture.bytes);
    }
  }
}

}  // namespace
}  // namespace gimp_test
