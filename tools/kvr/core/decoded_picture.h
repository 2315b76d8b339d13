// One picture decoded by libkvr, from a picture file or from an entry of an open pack: for 4- and
// 8-bit pictures their palette indexes and palette, for direct colour red, green and blue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/input_kind.h"
#include "core/pack_listing.h"
#include "core/rgb_image.h"
#include "core/status.h"
#include "kvr.h"

namespace kvr {

// Where a picture is: the picture file `path` (`fileSize` bytes), or, when `pack` is set, entry
// `index` of that pack, open on `path`. `picture` is what its header says.
struct PictureAt {
  std::string path;
  uint64_t fileSize = 0;
  PictureFacts picture;
  std::shared_ptr<kvr_pack> pack;
  size_t index = 0;

  static PictureAt File(const std::string& path, const FileFacts& facts);
  static PictureAt Entry(const std::string& path, const PackListing& listing, size_t index);
};

// A decoded picture: rows from the top, no padding between them; one palette index a byte for
// 4- and 8-bit pictures, red, green, blue a pixel for direct colour.
class DecodedPicture {
 public:
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  uint32_t depth() const { return depth_; }  // 4, 8 or 24
  bool indexed() const { return depth_ != 24; }
  // The palette of a 4- or 8-bit picture, widened to 8-bit channels: 16 or 256 entries.
  const kvr_palette& palette() const { return palette_; }
  // Row `y`, counted from the top: width() indexes, or 3 × width() bytes of colour.
  const uint8_t* Row(uint32_t y) const { return pixels_.get() + size_t{y} * rowBytes(); }
  size_t rowBytes() const { return size_t{width_} * (indexed() ? 1 : 3); }

 private:
  friend Status DecodePicture(const PictureAt& at, DecodedPicture* picture);
  struct Free {
    void operator()(uint8_t* pixels) const { kvr_free(pixels); }
  };
  std::unique_ptr<uint8_t, Free> pixels_;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint32_t depth_ = 0;
  kvr_palette palette_ = {};
};

// Decodes the picture at `at`. A picture file cut short fails as PictureCutShort says.
Status DecodePicture(const PictureAt& at, DecodedPicture* picture);

// The picture at `at` as red, green and blue, for drawing.
Status DecodeRgb(const PictureAt& at, RgbImage* image);

}  // namespace kvr
