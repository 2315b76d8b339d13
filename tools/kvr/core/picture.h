// One picture through Meran: its facts (GetPictureInfo) and its decoded bitmap (GetPicture), for
// a picture file or a pack entry, both given as a file and the position where the picture starts.
//
// Meran is handed the file and the position (file input at an offset), so an entry is decoded
// straight from its pack. Meran reads 16 header bytes at the position; only a picture file shorter
// than that (direct colour of fewer than 5 pixels) is handed over as a 16-byte memory block
// instead, holding the whole picture and zeros after it.
#pragma once

#include <cstdint>
#include <string>

#include "plugin_abi.h"
#include "core/kvr_format.h"
#include "core/plugins.h"
#include "core/status.h"

namespace kvr {

// Where a picture starts: `position` of the file `path`, which is `fileSize` bytes long.
struct PictureAt {
  std::string path;
  uint64_t position = 0;
  uint64_t fileSize = 0;
};

struct PictureFacts {
  Variant variant = Variant::PP;
  int32_t width = 0;
  int32_t height = 0;
  int depth = 0;        // as Meran reports it: 4, 8 or 24
  uint64_t length = 0;  // header, palette and pixel data
};

// GetPictureInfo's width, height and depth, with the variant read from the header's first bytes.
Status DescribePicture(const Meran& meran, const PictureAt& at, PictureFacts* facts);

// A bitmap as Meran hands it over: the info block (a BITMAPINFOHEADER and 256 palette slots) and
// the pixel block, rows bottom-up, each `stride` bytes. Both are freed through Meran's own block
// operations when the Dib goes.
class Dib {
 public:
  // Takes over both blocks of a successful GetPicture and checks that they hold a bitmap of a
  // depth the tool writes (4, 8, 24) with every row and palette slot it needs.
  Status Take(const BlockOps* ops, HLOCAL info, HLOCAL bits);

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  int depth() const { return depth_; }
  size_t stride() const { return stride_; }
  // The palette slots a picture of this depth uses: 16, 256, or none.
  uint32_t paletteSize() const { return depth_ == 24 ? 0 : 1u << depth_; }
  const RgbQuad* palette() const;
  // Row `y` counted from the top of the picture.
  const uint8_t* RowFromTop(uint32_t y) const;

  const HostBlock& infoBlock() const { return info_; }
  const HostBlock& pixelBlock() const { return pixels_; }

 private:
  HostBlock info_;
  HostBlock pixels_;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  int depth_ = 0;
  size_t stride_ = 0;
};

// GetPicture of the picture at `at`, reporting to the progress bar as worker `progressData`.
Status DecodePicture(const Meran& meran, const PictureAt& at, LongPtr progressData, Dib* dib);

}  // namespace kvr
