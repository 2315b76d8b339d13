// KVR colour words: their widening to 8-bit channels, as every reader shows them, and the word
// nearest to an 8-bit colour, which a writer needs.
//
// A colour word is 16 bits: bit 15 a flag, blue in bits 14-10, green in 9-5, red in 4-0. A reader
// widens each 5-bit channel v to the 8-bit value v × 8, and raises all three by 4 when the flag
// is set. So every channel reaches the 64 levels 0, 4, 8, ... 252, but the flag is shared: a word
// holds three multiples of 8, or three values 4 above one.
#pragma once

#include <cstdint>

// One colour, 8 bits a channel.
struct Rgb8 {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

inline bool operator==(Rgb8 a, Rgb8 b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

constexpr uint32_t kColourFlag = 0x8000;

// The 8-bit colour a reader shows for the colour word in the low 16 bits of `word`.
constexpr Rgb8 WidenColourWord(uint32_t word) {
  return Rgb8{static_cast<uint8_t>(((word & 31) << 3) | ((word >> 13) & 4)),
              static_cast<uint8_t>((((word >> 5) & 31) << 3) | ((word >> 13) & 4)),
              static_cast<uint8_t>((((word >> 10) & 31) << 3) | ((word >> 13) & 4))};
}

// The word whose widened colour is nearest to `colour` by squared Euclidean distance over the
// three 8-bit channels. Among equally near words the smallest as a number is chosen: the flag
// clear rather than set, then the lower blue, green and red. Every widened colour is its own
// nearest, so WidenColourWord and NearestColourWord give back what they are given.
uint16_t NearestColourWord(Rgb8 colour);
