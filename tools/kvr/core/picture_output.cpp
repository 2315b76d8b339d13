#include "core/picture_output.h"

#include <algorithm>
#include <cerrno>
#include <vector>


namespace kvr {

namespace {

constexpr size_t kFileHeaderLength = 14;
constexpr size_t kInfoHeaderLength = 40;
constexpr size_t kInfoBlockLength = kInfoHeaderLength + 256 * 4;  // and 256 palette slots

void PutLe(uint8_t* at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Bytes of a bitmap row: `depth` bits a pixel, padded to a multiple of 4.
size_t BitmapStride(const DecodedPicture& picture) { return (size_t{picture.width()} * picture.depth() + 31) / 32 * 4; }

// The row `y` (from the top) in the bitmap's form: blue, green, red a pixel, one index a byte,
// or two indexes a byte, the left one in the high four bits; zeros after the pixels.
void BitmapRow(const DecodedPicture& picture, uint32_t y, std::vector<uint8_t>* row) {
  std::fill(row->begin(), row->end(), 0);
  const uint8_t* from = picture.Row(y);
  uint8_t* to = row->data();
  for (uint32_t x = 0; x < picture.width(); ++x) {
    switch (picture.depth()) {
      case 24:
        to[3 * x] = from[3 * x + 2];
        to[3 * x + 1] = from[3 * x + 1];
        to[3 * x + 2] = from[3 * x];
        break;
      case 8: to[x] = from[x]; break;
      default: to[x / 2] = static_cast<uint8_t>(to[x / 2] | from[x] << (x % 2 == 0 ? 4 : 0)); break;
    }
  }
}

}  // namespace

Status WritePictureAsPng(FILE* stream, const DecodedPicture& picture, PngCompression compression) {
  PngPicture png;
  png.width = picture.width();
  png.height = picture.height();
  png.indexed = picture.indexed();
  png.bitDepth = png.indexed ? static_cast<int>(picture.depth()) : 8;
  for (uint32_t i = 0; i < picture.palette().count; ++i) {
    const uint8_t* colour = picture.palette().rgb[i];
    png.palette.push_back(Rgb{colour[0], colour[1], colour[2]});
  }
  for (uint32_t y = 0; y < picture.height(); ++y) png.rows.push_back(picture.Row(y));
  return WritePng(stream, png, compression);
}

Status WritePictureAsBmp(FILE* stream, const DecodedPicture& picture) {
  const size_t stride = BitmapStride(picture);
  const uint64_t pixelBytes = uint64_t{stride} * picture.height();
  const uint64_t offset = kFileHeaderLength + kInfoBlockLength;
  uint8_t head[kFileHeaderLength + kInfoBlockLength] = {'B', 'M'};
  PutLe(head + 2, offset + pixelBytes, 4);  // bfSize; bfReserved1 and 2 stay zero
  PutLe(head + 10, offset, 4);              // bfOffBits
  uint8_t* info = head + kFileHeaderLength;
  PutLe(info, kInfoHeaderLength, 4);  // biSize
  PutLe(info + 4, picture.width(), 4);
  PutLe(info + 8, picture.height(), 4);  // positive: the rows bottom-up
  PutLe(info + 12, 1, 2);                // biPlanes
  PutLe(info + 14, picture.depth(), 2);  // biBitCount; biCompression 0, BI_RGB
  PutLe(info + 20, pixelBytes, 4);       // biSizeImage; the rest of the header stays zero
  for (uint32_t k = 0; k < picture.palette().count; ++k) {
    uint8_t* slot = info + kInfoHeaderLength + 4 * k;
    const uint8_t* colour = picture.palette().rgb[k];
    slot[0] = colour[2];
    slot[1] = colour[1];
    slot[2] = colour[0];  // slot[3], rgbReserved, stays zero
  }
  if (std::fwrite(head, 1, sizeof head, stream) != sizeof head) return FromErrno("cannot write", errno);
  std::vector<uint8_t> row(stride);
  for (uint32_t y = picture.height(); y-- > 0;) {
    BitmapRow(picture, y, &row);
    if (std::fwrite(row.data(), 1, row.size(), stream) != row.size()) return FromErrno("cannot write", errno);
  }
  return Status::Ok();
}

}  // namespace kvr
