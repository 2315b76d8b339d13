/*
 * Gets pixels out of libkvr, for a picture file or an entry of an open pack. A PictureAt records
 * where the picture is and what its header said; DecodePicture and DecodeRgb hand it to
 * DecodeAlloc, which decodes and checks the result against that record. DecodePicture then keeps
 * libkvr's buffer, while DecodeRgb copies it into an RgbImage and frees it.
 */
#include "core/decoded_picture.h"

#include <cstring>

namespace kvr {

namespace {

// libkvr's decoding of the picture at `at` in `format`, into a buffer it allocates that holds
// what `at.picture` says; a picture file cut short fails as PictureCutShort says.
Status DecodeAlloc(const PictureAt& at, kvr_format format, void** pixels, kvr_palette* palette) {
  size_t size = 0;
  const kvr_error error = at.pack != nullptr
                              ? kvr_pack_decode_alloc(at.pack.get(), at.index, format, pixels, &size, palette)
                              : kvr_decode_file(at.path.c_str(), format, pixels, &size, nullptr, palette);
  if (error == KVR_ETRUNCATED && at.pack == nullptr) return PictureCutShort(at.picture, at.fileSize);
  if (error != KVR_OK) return FromLibrary(error);
  const size_t pixelBytes = format == KVR_FORMAT_INDEX8 ? 1 : 3;
  // The header was read earlier, and Row later steps by the recorded width and height, so a buffer
  // of another size must not get through. A 10 x 4 picture has to give 40 bytes as indexes or 120
  // as colour.
  if (size != size_t{at.picture.width} * at.picture.height * pixelBytes) {
    kvr_free(*pixels);
    return Status::Fail("changed while it was read");
  }
  return Status::Ok();
}

}  // namespace

PictureAt PictureAt::File(const std::string& path, const FileFacts& facts) {
  PictureAt at;
  at.path = path;
  at.fileSize = facts.size;
  at.picture = facts.picture;
  return at;
}

PictureAt PictureAt::Entry(const std::string& path, const PackListing& listing, size_t index) {
  PictureAt at;
  at.path = path;
  at.fileSize = listing.fileSize;
  at.picture = listing.entries.at(index).picture;
  // Shares ownership, so the pack outlives the listing for as long as this PictureAt needs it.
  at.pack = listing.pack;
  at.index = index;
  return at;
}

Status DecodePicture(const PictureAt& at, DecodedPicture* picture) {
  void* pixels = nullptr;
  kvr_palette palette;
  const Status status = DecodeAlloc(at, at.picture.depth == 24 ? KVR_FORMAT_RGB8 : KVR_FORMAT_INDEX8, &pixels, &palette);
  if (!status.ok()) return status;
  // From here `pixels_` owns the buffer and frees any earlier one; a failed decode returns before
  // `picture` is touched.
  picture->pixels_.reset(static_cast<uint8_t*>(pixels));
  picture->width_ = at.picture.width;
  picture->height_ = at.picture.height;
  picture->depth_ = at.picture.depth;
  picture->palette_ = palette;
  return Status::Ok();
}

Status DecodeRgb(const PictureAt& at, RgbImage* image) {
  void* pixels = nullptr;
  const Status status = DecodeAlloc(at, KVR_FORMAT_RGB8, &pixels, nullptr);
  if (!status.ok()) return status;
  // Owned before the image is allocated, so an exception there still frees libkvr's buffer.
  const std::unique_ptr<void, void (*)(void*)> owned(pixels, kvr_free);
  RgbImage decoded(at.picture.width, at.picture.height);
  std::memcpy(decoded.rgb.data(), pixels, decoded.rgb.size());
  *image = std::move(decoded);
  return Status::Ok();
}

}  // namespace kvr
