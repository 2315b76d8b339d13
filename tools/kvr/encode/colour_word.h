// KVR colour words and the encoder's choice of word for an 8-bit colour.
//
// A colour word is 16 bits: bit 15 a flag, blue in bits 14-10, green in 9-5, red in 4-0. A reader
// widens each 5-bit channel v to the 8-bit value v × 8, and raises all three by 4 when the flag
// is set. So every channel reaches the 64 levels 0, 4, 8, ... 252, but the flag is shared: a word
// holds three multiples of 8, or three values 4 above one.
#pragma once

#include <cstdint>

#include "core/rgb_image.h"

namespace encoder {

// The 8-bit colour a reader shows for `word`.
kvr::Rgb WidenColourWord(uint16_t word);

// The word whose widened colour is nearest to `colour` by squared Euclidean distance over the
// three 8-bit channels. Among equally near words the smallest as a number is chosen: the flag
// clear rather than set, then the lower blue, green and red. Every widened colour is its own
// nearest, so WidenColourWord and NearestColourWord give back what they are given.
uint16_t NearestColourWord(kvr::Rgb colour);

}  // namespace encoder
