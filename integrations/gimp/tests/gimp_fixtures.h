// Files the tests give GIMP, made here with the project's fixture builder and with libkvr.
#pragma once

#include <cstdint>
#include <vector>

#include "kvr_fixtures.h"

namespace gimp_test {

// width × height red, green, blue pixels drawn from `colours` different colours.
std::vector<uint8_t> RgbOfColours(uint32_t width, uint32_t height, uint32_t colours, uint32_t seed);

// Pictures of every variant written by libkvr's encoder from RGB pixels that fit the variant,
// so nothing was reduced: what a user's own exports look like. Odd sides among them.
std::vector<fixtures::NamedBytes> EncoderPictures();

// A pack written by libkvr of three 4-bit pictures (one long4) sharing one palette.
fixtures::Bytes SharedPalettePack();

}  // namespace gimp_test
