// The tool's PNG writer: every kind of picture it writes (indexed at 4 bits with odd widths, at
// 8 bits, RGB; one pixel; wide ones whose stream spans several IDAT chunks) at every
// compression, compressed whole and as a stream, read back by libpng to exactly the pixels and
// palette written, and accepted by pngcheck; a failed write is the system's reason.
#include "core/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kvr_fixtures.h"
#include "png_read.h"

namespace {

using kvr::PngCompression;

struct Kind {
  bool indexed;
  int bitDepth;
  size_t colours;  // indexed only
  uint32_t width;
  uint32_t height;
  bool noise;  // incompressible pixels: a stream longer than one IDAT chunk
  const char* why;
};

const Kind kKinds[] = {
    {true, 4, 16, 7, 5, false, "4-bit, odd width"},
    {true, 4, 16, 1, 1, false, "4-bit, one pixel"},
    {true, 4, 3, 2, 9, false, "4-bit, a short palette"},
    {true, 4, 16, 2047, 3, true, "4-bit, wide, odd width"},
    {true, 8, 256, 13, 11, false, "8-bit, odd width"},
    {true, 8, 1, 1, 1, false, "8-bit, one pixel of one colour"},
    {true, 8, 256, 2048, 300, true, "8-bit, wide, several IDAT chunks"},
    {false, 8, 0, 1, 1, false, "RGB, one pixel"},
    {false, 8, 0, 5, 7, false, "RGB, odd width"},
    {false, 8, 0, 1, 40, false, "RGB, one column (Sub has nothing to its left)"},
    {false, 8, 0, 4096, 100, true, "RGB, wide, several IDAT chunks"},
};

const PngCompression kCompressions[] = {PngCompression::Fast, PngCompression::Default, PngCompression::Best};

// Pixels one a byte (indexes below the palette's size) or three (RGB), rows top first: smooth
// runs with a step every few pixels, or noise.
std::vector<uint8_t> PixelsOf(const Kind& kind, uint32_t seed) {
  const size_t channels = kind.indexed ? 1 : 3;
  std::vector<uint8_t> pixels(size_t{kind.width} * kind.height * channels);
  fixtures::Random random{seed * 2654435761u + 1};
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t value = kind.noise ? random.Next() >> 8 : static_cast<uint32_t>(i / 5 + (i % 7 == 0 ? 31 : 0));
    pixels[i] = static_cast<uint8_t>(kind.indexed ? value % kind.colours : value);
  }
  return pixels;
}

kvr::PngPicture PictureOf(const Kind& kind, const std::vector<uint8_t>& pixels) {
  kvr::PngPicture picture;
  picture.width = kind.width;
  picture.height = kind.height;
  picture.indexed = kind.indexed;
  picture.bitDepth = kind.bitDepth;
  for (size_t i = 0; i < kind.colours; ++i) {
    picture.palette.push_back(kvr::Rgb{static_cast<uint8_t>(i * 7 + 1), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 13)});
  }
  const size_t rowBytes = size_t{kind.width} * (kind.indexed ? 1 : 3);
  for (uint32_t y = 0; y < kind.height; ++y) picture.rows.push_back(pixels.data() + y * rowBytes);
  return picture;
}

// 0 when pngcheck finds nothing wrong with the file.
int PngcheckExit(const std::string& path) {
  const std::string command = "pngcheck -q '" + path + "' >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

uint32_t Be32(const uint8_t* at) { return uint32_t{at[0]} << 24 | at[1] << 16 | at[2] << 8 | at[3]; }

// What libpng and pngcheck let pass: the chunks in order (IHDR, PLTE for an indexed picture,
// IDAT after IDAT, IEND, nothing after it), and the IDATs together exactly one zlib stream of the
// filtered rows' length, no byte after its end.
void ExpectStrictlyFramed(const std::string& path, const Kind& kind) {
  const fixtures::Bytes file = fixtures::ReadFileBytes(path);
  ASSERT_GE(file.size(), 8u);
  std::vector<std::string> types;
  fixtures::Bytes stream;
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = Be32(&file[at]);
    ASSERT_LE(at + 12 + length, file.size());
    const std::string type(file.begin() + at + 4, file.begin() + at + 8);
    if (types.empty() || types.back() != type) types.push_back(type);
    if (type == "IDAT") stream.insert(stream.end(), file.begin() + at + 8, file.begin() + at + 8 + length);
    at += 12 + length;
    if (type == "IEND") {
      EXPECT_EQ(at, file.size()) << "bytes after IEND";
    }
  }
  const std::vector<std::string> order = kind.indexed ? std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}
                                                      : std::vector<std::string>{"IHDR", "IDAT", "IEND"};
  EXPECT_EQ(types, order);
  const size_t rowBytes = kind.indexed ? (kind.bitDepth == 4 ? (kind.width + 1) / 2 : kind.width) : kind.width * 3;
  fixtures::Bytes rows((rowBytes + 1) * kind.height + 1);  // a byte more, which must stay unused
  z_stream z = {};
  ASSERT_EQ(inflateInit(&z), Z_OK);
  z.next_in = stream.data();
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = rows.data();
  z.avail_out = static_cast<uInt>(rows.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(z.avail_in, 0u) << "bytes after the zlib stream";
  EXPECT_EQ(z.total_out, rows.size() - 1);
  inflateEnd(&z);
}

TEST(PngWriter, EveryKindAtEveryCompressionReadsBackExactly) {
  ASSERT_EQ(std::system("command -v pngcheck >/dev/null 2>&1"), 0) << "pngcheck is missing (scripts/packages.sh)";
  uint32_t seed = 1;
  for (const Kind& kind : kKinds) {
    const std::vector<uint8_t> pixels = PixelsOf(kind, seed++);
    for (const bool streamed : {false, true})
    for (const PngCompression compression : kCompressions) {
      SCOPED_TRACE(std::string(kind.why) + ", level " + std::to_string(kvr::DeflateLevel(compression)) +
                   (streamed ? ", streamed" : ", whole"));
      const std::string path = fixtures::ScratchPath("writer-" + std::to_string(seed) + "-" +
                                                     std::to_string(kvr::DeflateLevel(compression)) +
                                                     (streamed ? "-streamed" : "") + ".png");
      FILE* file = std::fopen(path.c_str(), "wb");
      ASSERT_NE(file, nullptr);
      // A limit of 0 sends every picture through the streamed way of the largest ones.
      const kvr::Status status = kvr::png_writer_detail::WritePng(
          file, PictureOf(kind, pixels), compression, streamed ? 0 : kvr::png_writer_detail::kWholeImageLimit);
      ASSERT_EQ(std::fclose(file), 0);
      ASSERT_TRUE(status.ok()) << status.message();
      EXPECT_EQ(PngcheckExit(path), 0) << path;
      ExpectStrictlyFramed(path, kind);

      kvr_test::DecodedPng png;
      std::string error;
      ASSERT_TRUE(kvr_test::ReadPng(path, &png, &error)) << error;
      EXPECT_EQ(png.width, kind.width);
      EXPECT_EQ(png.height, kind.height);
      EXPECT_EQ(png.colourType, kind.indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB);
      EXPECT_EQ(png.bitDepth, kind.bitDepth);
      ASSERT_EQ(png.palette.size(), kind.colours);
      for (size_t i = 0; i < kind.colours; ++i) {
        const kvr::Rgb want = PictureOf(kind, pixels).palette[i];
        EXPECT_TRUE(png.palette[i].red == want.red && png.palette[i].green == want.green &&
                    png.palette[i].blue == want.blue) << "palette entry " << i;
      }
      EXPECT_TRUE(png.samples == pixels) << "the pixels differ";
    }
  }
}

TEST(PngWriter, LargerCompressionIsNoLargerOnPicturesThatCompress) {
  const Kind kind = {false, 8, 0, 640, 480, false, "RGB"};
  const std::vector<uint8_t> rgb = fixtures::PhotoLikeRgb(kind.width, kind.height, 2);
  std::vector<long> sizes;
  for (const PngCompression compression : kCompressions) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(kvr::WritePng(file, PictureOf(kind, rgb), compression).ok());
    sizes.push_back(std::ftell(file));
    std::fclose(file);
  }
  EXPECT_GE(sizes[0], sizes[1]) << "fast against default";
  EXPECT_GT(sizes[1], sizes[2]) << "default against best";
}

TEST(PngWriter, AFailedWriteIsTheSystemsReason) {
  FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  const Kind kind = {true, 8, 256, 64, 64, true, "8-bit"};
  const std::vector<uint8_t> pixels = PixelsOf(kind, 9);
  const kvr::Status status = kvr::WritePng(full, PictureOf(kind, pixels));
  std::fclose(full);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.message(), "cannot write: No space left on device");
  EXPECT_EQ(status.systemError(), ENOSPC);
}

TEST(PngWriter, APictureThatCannotBeAPngIsRefusedBeforeAnyByte) {
  const std::vector<uint8_t> pixels(64, 0);
  kvr::PngPicture noRows = PictureOf({false, 8, 0, 4, 4, false, ""}, pixels);
  noRows.rows.pop_back();
  kvr::PngPicture bigPalette = PictureOf({true, 4, 17, 4, 4, false, ""}, pixels);
  kvr::PngPicture noPalette = PictureOf({true, 8, 0, 4, 4, false, ""}, pixels);
  kvr::PngPicture noPixels = PictureOf({false, 8, 0, 0, 0, false, ""}, pixels);
  const struct {
    const kvr::PngPicture& picture;
    const char* message;
  } cases[] = {
      {noRows, "cannot write PNG: rows missing"},
      {bigPalette, "cannot write PNG: no such palette"},
      {noPalette, "cannot write PNG: no such palette"},
      {noPixels, "cannot write PNG: no such size"},
  };
  for (const auto& c : cases) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const kvr::Status status = kvr::WritePng(file, c.picture);
    EXPECT_EQ(status.message(), c.message);
    EXPECT_EQ(std::ftell(file), 0) << c.message;
    std::fclose(file);
  }
}

}  // namespace
