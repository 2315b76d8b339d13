// Packs in GIMP: opened as an image of a layer a picture, held to libkvr's listing and reading of
// the same file; exported as a pack again, or flattened; and files GIMP must refuse.
#include <gtest/gtest.h>

#include "gimp_fixtures.h"
#include "gimp_session.h"
#include "kvr_reads.h"

namespace gimp_test {
namespace {

// Packs of what the plug-in tells apart: pictures of different palettes and direct colour,
// many entries, cut short after whole pictures, no pack a viewer takes, one palette shared. (The
// layouts of the walk are libkvr's, and held to Tobek in its tests.)
std::vector<fixtures::NamedBytes> Packs() {
  std::vector<fixtures::NamedBytes> packs;
  for (auto& pack : fixtures::SamplePacks()) {
    for (const char* kept : {"back-to-back", "small-dc-run", "runs-past-end", "cut-in-second", "lead-zero"}) {
      if (pack.name == kept) packs.push_back(pack);
    }
  }
  packs.push_back({"shared-palette", SharedPalettePack()});
  return packs;
}

// Exported as opened: each as a pack again.
bool ExportedAgain(const std::string& name) { return name != "lead-zero"; }

// Files that are no KVR, or end inside their first picture, with the reason GIMP shows.
struct BadFile {
  const char* name;
  fixtures::Bytes bytes;
  const char* reason;
};
std::vector<BadFile> BadFiles() {
  fixtures::Bytes cut_picture = fixtures::MakeImage(fixtures::Variant::ShortPP, 16, 4);
  cut_picture.resize(cut_picture.size() - 5);
  fixtures::Bytes cut_pack = fixtures::PackBuilder().Gap(8).Add(fixtures::MakeImage(fixtures::Variant::Long8, 9, 9)).bytes();
  cut_pack.resize(300);
  return {
      {"not-kvr", fixtures::Bytes(100, 'x'), "neither a KVR picture nor a KVR pack"},
      {"empty", {}, "neither a KVR picture nor a KVR pack"},
      {"cut-picture", cut_picture, "cut short"},
      {"cut-first-entry", cut_pack, "cut short"},
  };
}

const char kReordered[] = "reordered";

void Define(CaseList& cases) {
  for (const auto& pack : Packs()) {
    std::vector<Export> exports;
    if (ExportedAgain(pack.name)) exports.push_back({"again-" + pack.name + ".kvr"});
    if (pack.name == "back-to-back") {
      exports.push_back({"flattened.kvr", "as-opened", 0, 0});
      exports.push_back({"by-name.kvr", "", 0, 0, true});
    }
    cases.Open("pack-" + pack.name, cases.Write("pack-" + pack.name + ".kvr", pack.bytes), exports);
  }
  // The stack rearranged: the bottom layer raised to the top, the second hidden, a layer added.
  cases.Open(kReordered, cases.Path("pack-back-to-back.kvr"), {{"reordered.kvr"}},
             "(kvr-bottom-to-top image) (kvr-hide-layer image 2) (kvr-add-layer image 3 2 40 80 120)");
  for (const auto& bad : BadFiles()) {
    cases.Open(std::string("bad-") + bad.name, cases.Write(std::string(bad.name) + ".kvr", bad.bytes));
  }
}
const bool kDefined = DefineCases(Define);

bool SharePalette(const std::vector<Picture>& entries) {
  for (const Picture& entry : entries) {
    if (entry.info.depth == 24 || entry.palette != entries[0].palette) return false;
  }
  return true;
}

kvr_cut CutOf(const fixtures::Bytes& bytes) {
  kvr_pack* pack = nullptr;
  kvr_cut cut{};
  if (kvr_pack_open(bytes.data(), bytes.size(), &pack) == KVR_OK) kvr_pack_cut(pack, &cut);
  kvr_pack_close(pack);
  return cut;
}

// A pack opens as one image of a layer per listed entry, named as Tobek lists them, in the
// pack's order from the top, each at 0,0, on a canvas as large as the largest; indexed only
// when every entry has the same palette, as the comment says. A pack cut short keeps the
// entries before the cut, with a warning that names the file. What a viewer takes for neither a
// pack nor a picture does not open.
TEST(Open, PacksAsOneLayerAPicture) {
  for (const auto& pack : Packs()) {
    const std::string name = "pack-" + pack.name;
    SCOPED_TRACE(name);
    const ImageSeen& image = Seen(name);
    kvr_probe_result probe;
    ASSERT_EQ(kvr_probe(pack.bytes.data(), pack.bytes.size(), &probe), KVR_OK);
    if (probe.kind == KVR_KIND_NEITHER) {
      EXPECT_FALSE(image.opened);
      continue;
    }
    ASSERT_TRUE(image.opened);
    const std::vector<Picture> entries = DecodePack(pack.bytes);
    ASSERT_EQ(image.layers.size(), entries.size());
    const bool shared = SharePalette(entries);
    if (pack.name == "shared-palette") {
      EXPECT_TRUE(shared);
    }
    EXPECT_EQ(image.base_type, shared ? kIndexedImage : kRgbImage);
    EXPECT_EQ(image.colour_map, shared ? entries[0].palette : std::vector<Rgb>{});
    uint32_t width = 0, height = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
      const LayerSeen& layer = image.layers[i];
      char expected_name[32];
      std::snprintf(expected_name, sizeof expected_name, "%03zu.KVR", i);
      EXPECT_EQ(layer.name, expected_name);
      EXPECT_EQ(layer.x, 0);
      EXPECT_EQ(layer.y, 0);
      ExpectLayerHolds(layer, entries[i], shared);
      width = std::max(width, entries[i].info.width);
      height = std::max(height, entries[i].info.height);
    }
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    EXPECT_NE(image.comment.find(shared ? "sharing one palette" : "opened as RGB layers"), std::string::npos)
        << image.comment;
    const std::string warning = ScratchFile(name + ".kvr") + ": the pack is cut short";
    EXPECT_EQ(GimpLog().find(warning) != std::string::npos, CutOf(pack.bytes).found == 1) << warning;
  }
}

TEST(Open, BadFilesFailWithTheReason) {
  for (const auto& bad : BadFiles()) {
    SCOPED_TRACE(bad.name);
    EXPECT_FALSE(Seen(std::string("bad-") + bad.name).opened);
    const std::string message = "Could not open '" + ScratchFile(std::string(bad.name) + ".kvr") + "': ";
    const size_t at = GimpLog().find(message);
    ASSERT_NE(at, std::string::npos) << message;
    EXPECT_NE(GimpLog().substr(at, 300).find(bad.reason), std::string::npos);
  }
}

// Exported as opened, a pack is a pack of the same pictures in the same order: byte for byte
// when its pictures shared a palette (the layers keep their indexes and headers), else each in
// its variant with its pixels.
TEST(RoundTrip, PacksListTheSamePictures) {
  for (const auto& pack : Packs()) {
    if (!ExportedAgain(pack.name)) continue;
    SCOPED_TRACE(pack.name);
    const std::string again = "again-" + pack.name + ".kvr";
    ASSERT_TRUE(Exported("pack-" + pack.name, again));
    const fixtures::Bytes bytes = fixtures::ReadFileBytes(ScratchFile(again));
    if (pack.name == "shared-palette") {
      EXPECT_TRUE(bytes == pack.bytes) << "not byte for byte";
    }
    const std::vector<Picture> original = DecodePack(pack.bytes);
    // (A pack of one picture is that picture and padding, as a viewer takes it.)
    kvr_probe_result probe;
    ASSERT_EQ(kvr_probe(bytes.data(), bytes.size(), &probe), KVR_OK);
    EXPECT_EQ(probe.kind, original.size() > 1 ? KVR_KIND_PACK : KVR_KIND_PICTURE);
    EXPECT_EQ(CutOf(bytes).found, 0);
    const std::vector<Picture> exported = DecodePack(bytes);
    ASSERT_EQ(exported.size(), original.size());
    for (size_t i = 0; i < original.size(); ++i) {
      EXPECT_EQ(exported[i].info.variant, original[i].info.variant) << "entry " << i;
      EXPECT_TRUE(exported[i].rgb == original[i].rgb) << "entry " << i;
    }
  }
}

// The pack's pictures in the pack's order whatever the stack's, hidden layers left out, a new
// layer after them (in direct colour, as it was not opened from KVR).
TEST(Export, APackInTheOrderItWasOpened) {
  ASSERT_TRUE(Exported(kReordered, "reordered.kvr"));
  const fixtures::Bytes bytes = fixtures::ReadFileBytes(ScratchFile("reordered.kvr"));
  const std::vector<Picture> original = DecodePack(fixtures::ReadFileBytes(ScratchFile("pack-back-to-back.kvr")));
  const std::vector<Picture> exported = DecodePack(bytes);
  ASSERT_EQ(original.size(), 3u);
  ASSERT_EQ(exported.size(), 3u);
  // The stack from the top after the edits: added, 002, 000, 001 (hidden).
  EXPECT_TRUE(exported[0].rgb == original[0].rgb);
  EXPECT_EQ(exported[0].info.variant, KVR_VARIANT_PP);
  EXPECT_TRUE(exported[1].rgb == original[2].rgb);
  EXPECT_EQ(exported[1].info.variant, KVR_VARIANT_LONG4);
  EXPECT_EQ(exported[2].info.variant, KVR_VARIANT_DC);
  EXPECT_EQ(DistinctColours(exported[2].rgb), (std::vector<Rgb>{{40, 80, 120}}));
}

// Flattened (pack 0), the visible layers become one picture of the canvas, where no layer
// covers it transparent and so black, with a warning; GIMP's own export, which passes only its
// five arguments, writes the image as opened: a pack.
TEST(Export, APackFlattenedOrByGimpsOwnExport) {
  const std::string name = "pack-back-to-back";
  ASSERT_TRUE(Exported(name, "flattened.kvr"));
  const Picture flat = Decode(fixtures::ReadFileBytes(ScratchFile("flattened.kvr")));
  const std::vector<Picture> entries = DecodePack(fixtures::ReadFileBytes(ScratchFile(name + ".kvr")));
  EXPECT_EQ(flat.info.width, Seen(name).width);
  EXPECT_EQ(flat.info.height, Seen(name).height);
  // 000.KVR (4 × 4, on top) covers all but the last column, 001.KVR (5 × 2) shows in the top
  // two of it, and nothing below them.
  ASSERT_EQ(flat.info.width, 5u);
  ASSERT_EQ(flat.info.height, 4u);
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 5; ++x) {
      const Rgb have = {flat.rgb[(y * 5 + x) * 3], flat.rgb[(y * 5 + x) * 3 + 1], flat.rgb[(y * 5 + x) * 3 + 2]};
      const Picture* shown = x < 4 ? &entries[0] : y < 2 ? &entries[1] : nullptr;
      Rgb want = {0, 0, 0};
      if (shown != nullptr) {
        const size_t at = (size_t{y} * shown->info.width + x) * 3;
        want = {shown->rgb[at], shown->rgb[at + 1], shown->rgb[at + 2]};
      }
      EXPECT_EQ(have, want) << "pixel " << x << "," << y;
    }
  }
  EXPECT_NE(GimpLog().find("Exporting '" + ScratchFile("flattened.kvr") + "': the image has pixels that are not fully opaque"),
            std::string::npos);
  ASSERT_TRUE(Exported(name, "by-name.kvr"));
  EXPECT_EQ(PackVariants(fixtures::ReadFileBytes(ScratchFile("by-name.kvr"))).size(), entries.size());
}

}  // namespace
}  // namespace gimp_test
