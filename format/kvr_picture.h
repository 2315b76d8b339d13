// The KVR image header: five variants, three short (6 bytes) and two long (16 bytes), and the
// one test, shared by both plug-ins, of whether a byte position holds an image.
#pragma once

#include <cstdint>

// Limits and lengths of the format.
constexpr uint32_t kMaxSide = 2048;          // largest width and height
constexpr uint32_t kHeaderProbeBytes = 16;   // the recognizer reads at most this many bytes
constexpr uint32_t kShortHeaderLength = 6;
constexpr uint32_t kLongHeaderLength = 16;
constexpr uint32_t kPalette4Length = 32;     // 16 colour words
constexpr uint32_t kPalette8Length = 512;    // 256 colour words
constexpr uint32_t kLong8PixelOffset = kLongHeaderLength + kPalette8Length;  // 528
constexpr uint32_t kLong4PixelOffset = kLongHeaderLength + kPalette4Length;  // 48

// What the recognizer reports for an accepted header.
struct ImageHeaderInfo {
  int32_t width;
  int32_t height;
  int16_t bitDepth;         // of the decoded bitmap: 4, 8 or 24
  uint32_t headerLength;    // 6 or 16
  uint32_t paletteLength;   // 32, 512 or 0
  uint32_t totalLength;     // header + palette + pixel data
};

// Big-endian reads. Precondition: 2 (4) bytes are readable at p.
inline uint32_t ReadBe16(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 8) | p[1];
}
inline uint32_t ReadBe32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// Returns 1 when a KVR image begins at `bytes`, else 0.
// Precondition: 16 bytes are readable at `bytes`; no byte beyond them is read.
// `available`: when nonzero, an image whose total length exceeds it is refused; 0 tests no length.
// `headerInfo` (may be null) is written, all six fields, only when the result is 1.
int RecognizeImageHeader(const uint8_t* bytes, uint32_t available, ImageHeaderInfo* headerInfo);
