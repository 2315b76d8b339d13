/*
 * Decodes a picture through the GetPicture function of a shared library and reads colours and
 * palette indices out of the bitmap that comes back. One library object is made at the first
 * decode and shared by later ones. DecodeWithMeran takes the sizes from the header block; Slot,
 * Index and Colour build on them, so they need a successful decode and coordinates inside the
 * picture.
 */
#include "meran_reference.h"

#include <gtest/gtest.h>

#include "dlopen_library.h"
#include "plugin_abi.h"

namespace kvr_test {

namespace {

typedef int32_t(PLUGIN_CALL* GetPictureFn)(const char*, LongPtr, uint32_t, HLOCAL*, HLOCAL*, ProgressCallback, LongPtr);

const dlopen_host::Library& TheMeran() {
  static const dlopen_host::Library meran(KVR_MERAN_SO);
  return meran;
}

uint32_t Le32(const fixtures::Bytes& bytes, size_t at) {
  return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
         uint32_t{bytes[at + 3]} << 24;
}

}  // namespace

Rgb MeranBitmap::Slot(uint32_t index) const {
  // Slots of four bytes follow the 40-byte header, blue first: slot 2 starts at byte 48.
  const uint8_t* slot = &info[40 + 4 * index];
  return Rgb{slot[2], slot[1], slot[0]};
}

uint32_t MeranBitmap::Index(uint32_t x, uint32_t y) const {
  const uint8_t* row = &pixels[(height - 1 - y) * stride];
  if (depth == 8) return row[x];
  // Two pixels share a byte, the left one in the high half: 0x3A is 3, then 10.
  return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
}

Rgb MeranBitmap::Colour(uint32_t x, uint32_t y) const {
  if (depth != 24) return Slot(Index(x, y));
  const uint8_t* pixel = &pixels[(height - 1 - y) * stride + 3 * x];
  return Rgb{pixel[2], pixel[1], pixel[0]};
}

MeranBitmap DecodeWithMeran(const fixtures::Bytes& image) {
  const dlopen_host::Library& meran = TheMeran();
  MeranBitmap bitmap;
  const auto getPicture = meran.Find<GetPictureFn>("GetPicture");
  if (getPicture == nullptr) {
    ADD_FAILURE() << "cannot load " << KVR_MERAN_SO << " or find its GetPicture";
    return bitmap;
  }
  fixtures::Bytes block = image;
  if (block.size() < 16) block.resize(16, 0);
  HLOCAL info = nullptr, bits = nullptr;
  const int32_t rc =
      getPicture(reinterpret_cast<const char*>(block.data()), static_cast<LongPtr>(block.size()), 1, &info, &bits, nullptr, 0);
  if (rc != 0) {
    ADD_FAILURE() << "Meran refuses the picture: " << rc;
    return bitmap;
  }
  bitmap.info = meran.Take(info);
  bitmap.pixels = meran.Take(bits);
  bitmap.width = Le32(bitmap.info, 4);
  bitmap.height = Le32(bitmap.info, 8);
  bitmap.depth = bitmap.info[14];
  // Rows are padded to whole groups of four bytes: 5 pixels of 24 bits are 15 bytes, stored as 16.
  bitmap.stride = (bitmap.width * static_cast<uint32_t>(bitmap.depth) + 31) / 32 * 4;
  return bitmap;
}

}  // namespace kvr_test
