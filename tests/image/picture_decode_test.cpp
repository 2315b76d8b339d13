// The row conversion, on byte buffers with no platform in between.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "bitmap_info.h"
#include "colour_word.h"
#include "direct_colour.h"
#include "kvr_fixtures.h"
#include "kvr_picture.h"
#include "picture_decode.h"

namespace {

TEST(BitmapStride, PadsRowsToWholeWords) {
  struct Case {
    int32_t depth, width;
    uint32_t want;
  };
  const Case cases[] = {{4, 1, 4}, {4, 3, 4}, {4, 8, 4}, {4, 9, 8}, {8, 1, 4}, {8, 5, 8},
                        {24, 1, 4}, {24, 5, 16}, {24, 2048, 6144}, {8, 2048, 2048}};
  for (const Case& c : cases) {
    EXPECT_EQ(BitmapStride(c.depth, c.width), c.want) << c.depth << " bits, width " << c.width;
  }
}

// Four-bit pixels are one continuous stream of nibbles: with an odd width every other row
// starts in the middle of a byte. A 3×2 picture with the pixel bytes 12 34 56 holds the top row
// 1 2 3 and the bottom row 4 5 6; taking rows at whole-byte steps would shear it into 1 2 / 3 4.
TEST(ConvertRows, OddWidthNibblesRunOnAcrossRows) {
  fixtures::Bytes image = fixtures::ShortHeader("pp", 3, 2);
  image.resize(6 + 32, 0);
  image.insert(image.end(), {0x12, 0x34, 0x56});
  ImageHeaderInfo info;
  ASSERT_EQ(RecognizeImageHeader(image.data(), static_cast<uint32_t>(image.size()), &info), 1);
  uint8_t pixels[8] = {};
  ConvertRows(info, image.data() + info.headerLength, pixels);
  const uint8_t want[8] = {0x45, 0x60, 0, 0,   // bottom row first: 4 5 6
                           0x12, 0x30, 0, 0};  // top row: 1 2 3
  for (int i = 0; i < 8; ++i) EXPECT_EQ(pixels[i], want[i]) << "byte " << i;
}

// The last pixel of an odd pixel count has no byte of its own: it is index 0, and nothing past
// the pixel data is read.
TEST(ConvertRows, LastHalfBytePixelIsZero) {
  fixtures::Bytes image = fixtures::ShortHeader("pp", 3, 3);
  image.resize(6 + 32, 0);
  image.insert(image.end(), {0x12, 0x34, 0x56, 0x78});  // 9 pixels, 4 whole bytes
  ImageHeaderInfo info;
  ASSERT_EQ(RecognizeImageHeader(image.data(), static_cast<uint32_t>(image.size()), &info), 1);
  ASSERT_EQ(info.totalLength, image.size());
  std::unique_ptr<uint8_t[]> data(new uint8_t[image.size() - 6]);  // exactly the data, for ASan
  std::copy(image.begin() + 6, image.end(), data.get());
  uint8_t pixels[12] = {};
  ConvertRows(info, data.get(), pixels);
  const uint8_t want[12] = {0x78, 0x00, 0, 0,   // bottom row: 7 8 and the missing ninth
                            0x45, 0x60, 0, 0,   // 4 5 6
                            0x12, 0x30, 0, 0};  // top row: 1 2 3
  for (int i = 0; i < 12; ++i) EXPECT_EQ(pixels[i], want[i]) << "byte " << i;
}

TEST(ConvertRows, MatchesTheReferenceForEveryVariantAndShape) {
  const uint32_t shapes[][2] = {{1, 1}, {2, 1}, {3, 3}, {5, 1}, {7, 5}, {16, 16}, {33, 9}};
  for (fixtures::Variant variant : fixtures::kAllVariants) {
    for (const auto& shape : shapes) {
      const fixtures::Bytes image = fixtures::MakeImage(variant, shape[0], shape[1], shape[0] * 7 + shape[1]);
      ImageHeaderInfo info;
      if (!RecognizeImageHeader(image.data(), static_cast<uint32_t>(image.size()), &info)) {
        continue;  // the long 4-bit variant has no odd pixel counts
      }
      const fixtures::ExpectedBitmap want = fixtures::ReferenceDecode(image);
      std::vector<uint8_t> infoBlock(kInfoBlockLength, 0);
      std::vector<uint8_t> pixels(want.pixels.size(), 0);
      WriteBitmapInfo(info, image.data() + info.headerLength, infoBlock.data());
      ConvertRows(info, image.data() + info.headerLength, pixels.data());
      EXPECT_EQ(infoBlock, want.info) << fixtures::VariantName(variant) << " " << shape[0] << "x" << shape[1];
      EXPECT_EQ(pixels, want.pixels) << fixtures::VariantName(variant) << " " << shape[0] << "x" << shape[1];
    }
  }
}

}  // namespace

namespace {

struct RowPath {
  const char* name;
  DirectRowFunction run;
};

// Every row path this processor runs, ordinary and, where it is built, streaming.
std::vector<RowPath> RowPaths() {
  std::vector<RowPath> paths = {{"scalar", ExpandDirectRowScalar}};
  if (HasVectorDirectRow()) paths.push_back({"vector", ExpandDirectRowVector});
  if (HasShuffleDirectRow()) paths.push_back({"shuffle", ExpandDirectRowShuffle});
  if (HasWideDirectRow()) paths.push_back({"wide", ExpandDirectRowWide});
#ifdef KVR_STREAMING_DIRECT_ROWS
  if (HasVectorDirectRow()) paths.push_back({"vector streaming", ExpandDirectRowVectorStreaming});
  if (HasShuffleDirectRow()) paths.push_back({"shuffle streaming", ExpandDirectRowShuffleStreaming});
  if (HasWideDirectRow()) paths.push_back({"wide streaming", ExpandDirectRowWideStreaming});
#endif
  return paths;
}

// A block of exactly `size` bytes whose first `alignment` bytes are markers and whose rest, the
// part under test, starts `alignment` bytes past a 64-byte (cache line) boundary. A store past the end leaves
// the allocation (ASan sees it); a store before the part under test changes a marker.
class ExactBlock {
 public:
  static constexpr uint8_t kMarker = 0xA5;
  ExactBlock(size_t size, uint32_t alignment, uint8_t fill)
      : lead_(alignment), size_(alignment + size),
        bytes_(static_cast<uint8_t*>(::operator new[](size_, std::align_val_t{64}))) {
    std::fill(bytes_, bytes_ + lead_, kMarker);
    std::fill(bytes_ + lead_, bytes_ + size_, fill);
  }
  ~ExactBlock() { ::operator delete[](bytes_, std::align_val_t{64}); }
  ExactBlock(const ExactBlock&) = delete;
  ExactBlock& operator=(const ExactBlock&) = delete;

  uint8_t* data() { return bytes_ + lead_; }
  bool LeadUntouched() const {
    return std::all_of(bytes_, bytes_ + lead_, [](uint8_t b) { return b == kMarker; });
  }

 private:
  size_t lead_, size_;
  uint8_t* bytes_;
};

// Checks `width` widened pixels at `out` against the one-pixel widening of the words at `in`;
// the first mismatch is reported.
::testing::AssertionResult RowMatches(const uint8_t* in, const uint8_t* out, uint32_t width) {
  for (uint32_t x = 0; x < width; ++x) {
    const Rgb8 want = WidenColourWord(ReadBe16(in + 2 * x));
    const uint8_t* have = out + 3 * x;
    if (have[0] != want.blue || have[1] != want.green || have[2] != want.red) {
      return ::testing::AssertionFailure() << "pixel " << x << " of " << width << ": have " << int{have[0]} << ","
                                           << int{have[1]} << "," << int{have[2]} << ", want " << int{want.blue}
                                           << "," << int{want.green} << "," << int{want.red};
    }
  }
  return ::testing::AssertionSuccess();
}

// Every path, ordinary and streaming, against the one-pixel widening: every width from one pixel
// to past the streaming head (up to 63 pixels), whole 64-pixel spans and every tail, at every
// alignment of the row in a cache line, from an input of exactly 2 × width bytes into an output
// of exactly 3 × width.
TEST(ExpandDirectRow, EveryPathAgreesWithTheWideningAtEveryWidthAndAlignment) {
  constexpr uint32_t kWidest = 160;
  std::vector<uint8_t> words(2 * kWidest);
  uint32_t state = 99;
  for (uint8_t& b : words) {
    state = state * 1103515245u + 12345u;
    b = static_cast<uint8_t>(state >> 24);
  }
  for (const RowPath& path : RowPaths()) {
    for (uint32_t width = 1; width <= kWidest; ++width) {
      std::unique_ptr<uint8_t[]> in(new uint8_t[2 * width]);
      std::copy(words.begin(), words.begin() + 2 * width, in.get());
      for (uint32_t alignment = 0; alignment < 64; ++alignment) {
        ExactBlock out(3 * size_t{width}, alignment, 0);
        path.run(in.get(), out.data(), width);
        if (path.run != ExpandDirectRowScalar) FinishStreamingRows();
        ASSERT_TRUE(RowMatches(in.get(), out.data(), width)) << path.name << ", row at " << alignment << " mod 64";
        ASSERT_TRUE(out.LeadUntouched()) << path.name << " wrote before the row, width " << width << ", at "
                                         << alignment << " mod 64";
      }
    }
  }
}

// Every colour word through every path, in one row, at both alignments a host's block may have.
TEST(ExpandDirectRow, EveryPathCoversEveryColourWord) {
  std::vector<uint8_t> words(2 * 65536);
  for (uint32_t c = 0; c < 65536; ++c) {
    words[2 * c] = static_cast<uint8_t>(c >> 8);
    words[2 * c + 1] = static_cast<uint8_t>(c);
  }
  for (const RowPath& path : RowPaths()) {
    for (uint32_t alignment : {0u, 8u}) {
      ExactBlock out(3 * 65536, alignment, 0);
      path.run(words.data(), out.data(), 65536);
      if (path.run != ExpandDirectRowScalar) FinishStreamingRows();
      EXPECT_TRUE(RowMatches(words.data(), out.data(), 65536)) << path.name << ", row at " << alignment << " mod 16";
      EXPECT_TRUE(out.LeadUntouched()) << path.name;
    }
  }
}

// The path for a picture: the processor's fastest, streaming from the threshold up where
// streaming is built; rows too short for a vector step take the scalar path.
TEST(SelectDirectRowPath, StreamsFromTheThresholdOnTheFastestPath) {
  const bool vector = HasVectorDirectRow();
  const DirectRowFunction fastest = HasWideDirectRow()      ? ExpandDirectRowWide
                                    : HasShuffleDirectRow() ? ExpandDirectRowShuffle
                                    : vector                ? ExpandDirectRowVector
                                                            : ExpandDirectRowScalar;
#ifdef KVR_STREAMING_DIRECT_ROWS
  const DirectRowFunction fastestStreaming = HasWideDirectRow()      ? ExpandDirectRowWideStreaming
                                             : HasShuffleDirectRow() ? ExpandDirectRowShuffleStreaming
                                             : vector                ? ExpandDirectRowVectorStreaming
                                                                     : ExpandDirectRowScalar;
  const size_t threshold = kStreamingOutputBytes;
  const bool streams = vector;
#else
  const DirectRowFunction fastestStreaming = fastest;
  const size_t threshold = size_t{8} << 20;  // where a native build would stream
  const bool streams = false;
#endif
  struct Case {
    const char* why;
    uint32_t width;
    size_t outputBytes;
    DirectRowFunction want;
    bool wantStreaming;
  };
  const Case cases[] = {
      {"small picture", 64, 64 * 3 * 64, fastest, false},
      {"a byte under the threshold", 2048, threshold - 1, fastest, false},
      {"at the threshold", 2048, threshold, fastestStreaming, streams},
      {"a large picture", 2048, 2048 * 3 * 2048, fastestStreaming, streams},
      {"rows of 7 pixels, however many", 7, size_t{1} << 30, ExpandDirectRowScalar, false},
      {"rows of 8 pixels", 8, threshold, fastestStreaming, streams},
  };
  for (const Case& c : cases) {
    const DirectRowPath path = SelectDirectRowPath(c.width, c.outputBytes);
    EXPECT_TRUE(path.expandRow == c.want) << c.why;
    EXPECT_EQ(path.streaming, c.wantStreaming) << c.why;
  }
}

#ifdef KVR_STREAMING_DIRECT_ROWS
// A picture large enough to stream, into a block aligned as 32-bit Windows aligns them (8 bytes
// past a 16-byte boundary), with rows of 3 × 2043 bytes and 3 bytes of padding: the rows start
// at every alignment mod 16 and sixteen alignments mod 64, and the padding must stay zero.
TEST(ConvertRows, StreamedPictureMatchesTheReference) {
  constexpr uint32_t kWidth = 2043, kHeight = 1370;
  static_assert(size_t{(3 * kWidth + 3) / 4 * 4} * kHeight >= kStreamingOutputBytes, "the picture streams");
  const fixtures::Bytes image = fixtures::MakeImage(fixtures::Variant::ShortDC, kWidth, kHeight, 5);
  ImageHeaderInfo info;
  ASSERT_EQ(RecognizeImageHeader(image.data(), static_cast<uint32_t>(image.size()), &info), 1);
  const fixtures::ExpectedBitmap want = fixtures::ReferenceDecode(image);
  ExactBlock pixels(want.pixels.size(), 8, 0);
  ConvertRows(info, image.data() + info.headerLength, pixels.data());
  EXPECT_TRUE(std::equal(want.pixels.begin(), want.pixels.end(), pixels.data()));
  EXPECT_TRUE(pixels.LeadUntouched());
}
#endif

}  // namespace
