// A KVR picture: a header, a palette of big-endian colour words (indexed variants only) and the
// pixel data, with nothing between them. Five variants of header, described once here in
// kVariants, and the one test, shared by both plug-ins and libkvr, of whether a byte position
// holds a picture:
//   "PP"    6-byte header "PP" W H,   256 words, W × H bytes of 8-bit indexes
//   "DC"    6-byte header "DC" W H,   no palette, W × H colour words
//   "pp"    6-byte header "pp" W H,    16 words, (W × H) / 2 bytes of 4-bit indexes
//   long8  16-byte header 00 01 01 00 W H 528 W × H,       then as "PP"
//   long4  16-byte header 00 00 00 10 W H 48 (W × H) / 2,  then as "pp"
// W and H are big-endian 16-bit numbers, 1 to 2048; the two long fields after them are big-endian
// 32-bit: the offset of the pixel data (header and palette) and its length. Pixels run from the
// top row down, each row from the left, rows not padded; a 4-bit byte holds the left pixel of
// its pair in the high four bits. The 4-bit data is one run over the whole picture, so with an
// odd pixel count the last pixel has no byte (a reader shows it as palette entry 0), and the
// long 4-bit variant, whose length field doubled must be W × H, has no odd pixel counts at all.
#pragma once

#include <cstdint>

#include "byte_order.h"

constexpr uint32_t kMaxSide = 2048;          // largest width and height
constexpr uint32_t kHeaderProbeBytes = 16;   // the recognizer reads at most this many bytes
constexpr uint32_t kShortHeaderLength = 6;
constexpr uint32_t kLongHeaderLength = 16;
constexpr uint32_t kLongOffsetField = 8;     // the long headers' pixel data offset
constexpr uint32_t kLongLengthField = 12;    // and length

enum class PictureVariant : uint8_t { Short8, Direct, Short4, Long8, Long4 };

struct VariantTraits {
  PictureVariant variant;
  const char* name;            // "PP", "DC", "pp", "long8", "long4"
  uint8_t signature[4];
  uint32_t signatureLength;    // 2 or 4
  uint32_t headerLength;       // 6 or 16; W at headerLength == 6 ? 2 : 4, H after it
  int16_t depth;               // of the decoded picture: 8, 24 or 4
  uint32_t paletteEntries;     // 256, 0 or 16 colour words
};

// The five variants, in the order of PictureVariant.
constexpr uint32_t kVariantCount = 5;
extern const VariantTraits kVariants[kVariantCount];

inline const VariantTraits& TraitsOf(PictureVariant variant) {
  return kVariants[static_cast<uint32_t>(variant)];
}

// Bytes of the pixel data of a `width` × `height` picture of `depth` bits (4: rounded down).
// Precondition: both sides at most kMaxSide, so nothing wraps.
inline uint32_t PixelDataLength(int16_t depth, uint32_t width, uint32_t height) {
  const uint32_t pixels = width * height;
  return depth == 24 ? 2 * pixels : depth == 8 ? pixels : pixels / 2;
}

// Header, palette and pixel data of a picture. Same precondition.
inline uint32_t PictureLength(PictureVariant variant, uint32_t width, uint32_t height) {
  const VariantTraits& traits = TraitsOf(variant);
  return traits.headerLength + 2 * traits.paletteEntries + PixelDataLength(traits.depth, width, height);
}

// What the recognizer reports for an accepted header.
struct ImageHeaderInfo {
  PictureVariant variant;
  int32_t width;
  int32_t height;
  int16_t bitDepth;         // of the decoded bitmap: 4, 8 or 24
  uint32_t headerLength;    // 6 or 16
  uint32_t paletteLength;   // 32, 512 or 0
  uint32_t totalLength;     // header + palette + pixel data
};

// Returns 1 when a KVR image begins at `bytes`, else 0.
// Precondition: 16 bytes are readable at `bytes`; no byte beyond them is read.
// `available`: when nonzero, an image whose total length exceeds it is refused; 0 tests no length.
// `headerInfo` (may be null) is written, every field, only when the result is 1.
int RecognizeImageHeader(const uint8_t* bytes, uint32_t available, ImageHeaderInfo* headerInfo);

// Lays down the header of a `width` × `height` picture of `variant` at `out` and returns its
// length (6 or 16). Precondition: sides 1 to kMaxSide, an even pixel count for long4, and
// kLongHeaderLength writable bytes at `out`.
uint32_t WritePictureHeader(PictureVariant variant, uint32_t width, uint32_t height, uint8_t* out);
