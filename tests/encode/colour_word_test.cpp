// The colour mapping: every 8-bit colour to the colour word a reader shows nearest to it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "encode/colour_word.h"
#include "encode_test_support.h"

using encoder::NearestColourWord;
using kvr::Rgb;
using encoder::WidenColourWord;

namespace {

// The widening as the format states it: a 5-bit channel v shows as v × 8, plus 4 on all three
// channels when bit 15 is set.
Rgb Widen(uint32_t word) {
  const uint32_t raise = (word & 0x8000) ? 4 : 0;
  return Rgb{static_cast<uint8_t>((word & 31) * 8 + raise),
             static_cast<uint8_t>(((word >> 5) & 31) * 8 + raise),
             static_cast<uint8_t>(((word >> 10) & 31) * 8 + raise)};
}

// Every word's widened colour, for the brute-force search.
const std::vector<Rgb>& AllWidened() {
  static const std::vector<Rgb> all = [] {
    std::vector<Rgb> colours(65536);
    for (uint32_t word = 0; word < 65536; ++word) colours[word] = Widen(word);
    return colours;
  }();
  return all;
}

// The nearest word by squared Euclidean distance, searching all 65536; the first found, the
// smallest word, among equally near ones.
uint16_t BruteForceNearest(Rgb colour) {
  const std::vector<Rgb>& all = AllWidened();
  uint32_t best = 0;
  int bestDistance = 1 << 30;
  for (uint32_t word = 0; word < 65536; ++word) {
    const int r = all[word].red - colour.red;
    const int g = all[word].green - colour.green;
    const int b = all[word].blue - colour.blue;
    const int distance = r * r + g * g + b * b;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = word;
    }
  }
  return static_cast<uint16_t>(best);
}

void ExpectNearest(Rgb colour, const char* what) {
  const uint16_t have = NearestColourWord(colour);
  const uint16_t want = BruteForceNearest(colour);
  EXPECT_EQ(have, want) << what << " (" << int(colour.red) << ", " << int(colour.green) << ", "
                        << int(colour.blue) << "): have word " << std::hex << have << ", want "
                        << want;
}

TEST(ColourWord, WideningIsTheFormats) {
  for (uint32_t word = 0; word < 65536; ++word) {
    ASSERT_TRUE(WidenColourWord(static_cast<uint16_t>(word)) == Widen(word)) << "word " << word;
  }
}

TEST(ColourWord, EveryWidenedColourMapsBackToItsWord) {
  // The 65536 widened colours are all different, so the mapping must find each one exactly.
  for (uint32_t word = 0; word < 65536; ++word) {
    ASSERT_EQ(NearestColourWord(Widen(word)), word) << "word " << word;
  }
}

TEST(ColourWord, NearestForEveryChannelValueAgreesWithBruteForce) {
  for (int v = 0; v < 256; ++v) {
    const uint8_t c = static_cast<uint8_t>(v);
    ExpectNearest(Rgb{c, c, c}, "grey");
    ExpectNearest(Rgb{c, 0, 0}, "red");
    ExpectNearest(Rgb{0, c, 0}, "green");
    ExpectNearest(Rgb{0, 0, c}, "blue");
    // A channel against two others whose best levels want the flag the other way.
    ExpectNearest(Rgb{c, 4, 252}, "red against flagged");
    ExpectNearest(Rgb{8, c, 248}, "green against plain");
  }
}

TEST(ColourWord, NearestForRandomColoursAgreesWithBruteForce) {
  fixtures::Random random{0x12345678};
  for (int k = 0; k < 3000; ++k) ExpectNearest(encode_test::RandomColour(random), "random");
}

TEST(ColourWord, TheFlagReachesWhatFifteenBitsCannot) {
  // have, want and why: the flag gives the levels 4 above the multiples of 8, and the channel
  // maximum 252 instead of 248.
  struct Case {
    Rgb colour;
    uint16_t want;
    const char* why;
  };
  const Case cases[] = {
      {{4, 4, 4}, 0x8000, "grey 4 is exactly the flag alone"},
      {{255, 255, 255}, 0xFFFF, "white is nearest to 252 on every channel"},
      {{12, 20, 28}, 0x8000 | (3 << 10) | (2 << 5) | 1, "levels 4 above 8, 16, 24"},
      {{0, 0, 0}, 0x0000, "black needs no flag"},
      {{4, 0, 0}, 0x0000, "4 away from 0 and from 8: equally near, the smaller word"},
      {{6, 0, 0}, 0x0001, "nearer to 8 than to 0; with the flag 4, 4, 4 is farther"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestColourWord(c.colour), c.want) << c.why;
  }
}

}  // namespace
