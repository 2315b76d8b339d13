/*
 * Writes a decoded bitmap out in three forms. WriteDibAsPng describes it to WritePng,
 * WriteDibAsBmp puts a file header before its unchanged blocks, and DibToRgb unpacks it pixel by
 * pixel in memory. The PNG and RGB forms fetch rows through RowFromTop, so they need not know how
 * the rows are stored.
 */
#include "core/dib_output.h"

#include <cerrno>

#include "core/png_writer.h"
#include "core/report.h"

namespace kvr {

namespace {

constexpr size_t kFileHeaderLength = 14;

// Lowest byte first, whatever the host's byte order: 1078 (0x436) in 4 bytes becomes 36 04 00 00.
void PutLe(uint8_t* at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

Status WriteDibAsPng(FILE* stream, const Dib& dib) {
  PngPicture png;
  png.width = dib.width();
  png.height = dib.height();
  png.indexed = dib.depth() != 24;
  // PNG counts bits per sample, not per pixel: a 24-bit pixel is three samples of 8, while an
  // index keeps its 4 or 8.
  png.bitDepth = png.indexed ? dib.depth() : 8;
  png.bgr = !png.indexed;  // a DIB's pixels are blue, green, red
  for (uint32_t i = 0; i < dib.paletteSize(); ++i) {
    const RgbQuad& slot = dib.palette()[i];
    png.palette.push_back(Rgb{slot.rgbRed, slot.rgbGreen, slot.rgbBlue});
  }
  for (uint32_t y = 0; y < dib.height(); ++y) png.rows.push_back(dib.RowFromTop(y));
  return WritePng(stream, png);
}

Status WriteDibAsBmp(FILE* stream, const Dib& dib) {
  const uint64_t offset = kFileHeaderLength + dib.infoBlock().size();
  const uint64_t total = offset + dib.pixelBlock().size();
  // The size field has 32 bits and would lose the upper part of a larger total; the check comes
  // before the first write, so a refused picture leaves the stream untouched.
  if (total > 0xFFFFFFFFu) return Status::Fail("too large for a BMP file");
  uint8_t header[kFileHeaderLength] = {'B', 'M'};
  PutLe(header + 2, total, 4);  // bfSize; bfReserved1 and 2 stay zero
  PutLe(header + 10, offset, 4);  // bfOffBits
  // The chain stops at the first short write, so errno is still that write's when the status is
  // made.
  if (std::fwrite(header, 1, sizeof header, stream) != sizeof header ||
      std::fwrite(dib.infoBlock().data(), 1, dib.infoBlock().size(), stream) != dib.infoBlock().size() ||
      std::fwrite(dib.pixelBlock().data(), 1, dib.pixelBlock().size(), stream) != dib.pixelBlock().size()) {
    return FromErrno("cannot write", errno);
  }
  return Status::Ok();
}

RgbImage DibToRgb(const Dib& dib) {
  RgbImage image(dib.width(), dib.height());
  const RgbQuad* palette = dib.palette();
  for (uint32_t y = 0; y < dib.height(); ++y) {
    const uint8_t* row = dib.RowFromTop(y);
    for (uint32_t x = 0; x < dib.width(); ++x) {
      uint8_t* out = image.At(x, y);
      if (dib.depth() == 24) {
        out[0] = row[3 * x + 2];
        out[1] = row[3 * x + 1];
        out[2] = row[3 * x];
        continue;
      }
      // At depth 4 a byte holds two pixels, the left one in the high half: 0x3A gives index 3 at x
      // = 0 and 10 at x = 1.
      const uint8_t index =
          dib.depth() == 8 ? row[x] : static_cast<uint8_t>(x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F);
      out[0] = palette[index].rgbRed;
      out[1] = palette[index].rgbGreen;
      out[2] = palette[index].rgbBlue;
    }
  }
  return image;
}

}  // namespace kvr
