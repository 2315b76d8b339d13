// The five kinds of KVR picture, their names on the command line, and how each is laid out.
//
// A picture is a header, a palette of big-endian colour words (indexed kinds only) and the pixel
// data, with nothing between or after them:
//   "pp"    6-byte header "pp" W H,    16 words, (W × H) / 2 bytes of 4-bit indexes
//   "PP"    6-byte header "PP" W H,   256 words, W × H bytes of 8-bit indexes
//   "DC"    6-byte header "DC" W H,   no palette, W × H colour words
//   long4  16-byte header 00 00 00 10 W H 48 (W × H) / 2,  then as "pp"
//   long8  16-byte header 00 01 01 00 W H 528 W × H,       then as "PP"
// W and H are big-endian 16-bit numbers, the two long fields after them big-endian 32-bit: the
// offset of the pixel data (header and palette) and its length. Pixels run from the top row
// down, each row from the left, rows not padded; a 4-bit byte holds the left pixel of its pair in
// the high four bits. The 4-bit data is one run over the whole picture, so with an odd pixel
// count the last pixel has no byte and a reader shows it as palette entry 0. The long 4-bit
// kind cannot describe an odd pixel count at all: its length field doubled must be W × H.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/status.h"

namespace encoder {

enum class Variant {
  Auto,       // chosen by the encoder: the smallest depth that keeps every colour
  ShortFour,  // "pp"
  ShortEight, // "PP"
  Direct,     // "DC"
  LongFour,   // "long4"
  LongEight,  // "long8"
};

// The names a user types, case and all: "auto", "pp", "PP", "DC", "long4", "long8". False, with
// `*variant` untouched, for any other text.
bool ParseVariant(const std::string& text, Variant* variant);
const char* VariantName(Variant variant);

// 4, 8 or 24 (the depth a reader decodes to); 0 for Auto.
int VariantDepth(Variant variant);
// 16 or 256 palette entries for the indexed kinds, 0 for direct colour and Auto.
uint32_t PaletteEntries(Variant variant);
uint32_t HeaderLength(Variant variant);
// Header, palette and pixel data of a width × height picture, each side at most kMaxSide.
uint32_t PictureLength(Variant variant, uint32_t width, uint32_t height);

// What the header of a KVR picture says.
struct PictureShape {
  Variant variant;
  uint32_t width;
  uint32_t height;
  uint32_t length;  // header, palette and pixels
};

// Success when `bytes` hold exactly one whole KVR picture, by the layout above: a known header
// with both sides 1 to 2048 (and the long kinds' two fields exactly as they must be), and no byte
// missing or left over. `*shape` is written on success only.
kvr::Status CheckKvrPicture(const uint8_t* bytes, size_t length, PictureShape* shape);

}  // namespace encoder
