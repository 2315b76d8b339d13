// The format's table as the tool reads it: exactly one whole KVR picture taken, everything else
// refused with the reason.
#include <gtest/gtest.h>

#include "core/kvr_format.h"
#include "kvr_fixtures.h"

using kvr::Variant;

namespace {

// Feeds CheckKvrPicture first with good pictures of five variants at small and largest widths,
// where the shape it fills in must match, then with pictures altered by hand. An altered picture
// breaks one rule and must give that rule's exact message with the shape left alone, except the
// first, which is odd but accepted.
TEST(CheckKvrPicture, TakesExactlyOneWholePicture) {
  using fixtures::MakeImage;
  using FV = fixtures::Variant;
  // Paired by position with fixtures::kAllVariants, a separate enum, so both must keep the same
  // order.
  const Variant want[] = {Variant::PP, Variant::DC, Variant::pp,
                          Variant::Long8, Variant::Long4};
  for (size_t v = 0; v < 5; ++v) {
    for (uint32_t side : {1u, 2u, 5u, 2048u}) {
      // The sizes are 1 x 2, 2 x 2, 5 x 2 and 2048 x 1: an even pixel count each time, as long
      // 4-bit needs.
      const uint32_t width = side, height = side == 2048 ? 1 : 2;
      const fixtures::Bytes image = MakeImage(fixtures::kAllVariants[v], width, height, side);
      kvr::PictureShape shape{};
      const kvr::Status status = kvr::CheckKvrPicture(image.data(), image.size(), &shape);
      ASSERT_TRUE(status.ok()) << fixtures::VariantName(fixtures::kAllVariants[v]) << " " << side
                               << ": " << status.message();
      EXPECT_EQ(shape.variant, want[v]);
      EXPECT_EQ(shape.width, width);
      EXPECT_EQ(shape.height, height);
      EXPECT_EQ(shape.length, image.size());
    }
  }

  // A long 4-bit length field whose doubling wraps past 2^32 to W × H: a reader takes it.
  fixtures::Bytes wrapped = MakeImage(FV::Long4, 4, 2);
  // 4 x 2 is 8 pixels. Twice 0x80000004 is 2^32 + 8, which is 8 in 32 bits.
  fixtures::PutBe32(wrapped, 12, 4 + 0x80000000u);
  fixtures::Bytes longPixels = MakeImage(FV::Long8, 3, 3);
  fixtures::PutBe32(longPixels, 12, 10);
  fixtures::Bytes longOffset = MakeImage(FV::Long4, 2, 2);
  fixtures::PutBe32(longOffset, 8, 38);
  // No length doubles to 9. The bytes agree with the fields, so only the odd count can be refused.
  fixtures::Bytes oddLong4 = fixtures::LongHeader(false, 3, 3, 48, 4);
  oddLong4.resize(48 + 4, 0);
  fixtures::Bytes wide = MakeImage(FV::ShortPP, 1, 1);
  // The bytes for 2049 pixels are missing too, but the size rule must speak first.
  fixtures::PutBe16(wide, 2, 2049);
  fixtures::Bytes extra = MakeImage(FV::Shortpp, 3, 3);
  extra.push_back(0);
  const fixtures::Bytes pp = MakeImage(FV::Shortpp, 3, 3);
  struct Case {
    const char* name;
    fixtures::Bytes bytes;
    std::string want;  // empty: accepted
  };
  const Case cases[] = {
      {"wrapped long 4-bit length", wrapped, ""},
      {"empty", {}, "not a KVR picture"},
      {"PNG signature", {0x89, 'P', 'N', 'G', 13, 10, 26, 10}, "not a KVR picture"},
      {"a long header cut short", fixtures::Bytes(wrapped.begin(), wrapped.begin() + 12), "not a KVR picture"},
      {"long 8-bit length not W × H", longPixels,
       "not a KVR picture: its long header's offset and length fields do not match its size"},
      {"long 4-bit offset not 48", longOffset,
       "not a KVR picture: its long header's offset and length fields do not match its size"},
      {"long 4-bit of 9 pixels", oddLong4,
       "not a KVR picture: its long header's offset and length fields do not match its size"},
      {"2049 wide", wide, "not a KVR picture: its header says 2049 × 1 pixels: a KVR picture is 1 to 2048 pixels each way"},
      {"a byte too many", extra, "not a single KVR picture: the picture ends at byte 42 of 43"},
      {"a byte missing", fixtures::Bytes(pp.begin(), pp.end() - 1), "truncated KVR picture: 41 bytes of 42"},
  };
  for (const Case& c : cases) {
    // The 77s show whether a refusal wrote to the shape.
    kvr::PictureShape shape{Variant::DC, 77, 77, 77};
    const kvr::Status status = kvr::CheckKvrPicture(c.bytes.data(), c.bytes.size(), &shape);
    EXPECT_EQ(status.ok(), c.want.empty()) << c.name << ": " << status.message();
    EXPECT_EQ(status.message(), c.want) << c.name;
    if (!status.ok()) {
      EXPECT_EQ(shape.width, 77u) << c.name << ": written on failure";
    }
  }
}

}  // namespace
