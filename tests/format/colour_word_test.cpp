// Colour words: the widening held to colours worked out by hand from the format's rule, and the
// nearest word held to a search of all 65536.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "colour_word.h"
#include "kvr_fixtures.h"

namespace {

TEST(WidenColourWord, WidensEachChannelFromItsOwnBits) {
  // Worked by hand: bit 15 the flag, blue 14-10, green 9-5, red 4-0; v shows as 8v, 4 more with
  // the flag.
  struct Case {
    const char* why;
    uint32_t word;
    Rgb8 want;
  };
  const Case cases[] = {
      {"black", 0x0000, {0, 0, 0}},
      {"red bits only, 31", 0x001F, {248, 0, 0}},
      {"green bits only, 31", 0x03E0, {0, 248, 0}},
      {"blue bits only, 31", 0x7C00, {0, 0, 248}},
      {"one step of each", 0x0421, {8, 8, 8}},
      {"all colour bits", 0x7FFF, {248, 248, 248}},
      {"the flag alone raises all three", 0x8000, {4, 4, 4}},
      {"all bits with the flag", 0xFFFF, {252, 252, 252}},
      {"flag and red", 0x801F, {252, 4, 4}},
      {"red 1, green 2, blue 3", (3 << 10) | (2 << 5) | 1, {8, 16, 24}},
      {"red 17, green 5, blue 30, flag: 0xF8B1", 0xF8B1, {140, 44, 244}},
      {"green's top two bits in the high byte: 0x0300", 0x0300, {0, 192, 0}},
      {"bits above the word are not looked at", 0x10000 | 0x0001, {8, 0, 0}},
  };
  for (const Case& c : cases) {
    const Rgb8 have = WidenColourWord(c.word);
    EXPECT_TRUE(have == c.want) << c.why << ": have " << int{have.red} << "," << int{have.green} << ","
                                << int{have.blue} << ", want " << int{c.want.red} << "," << int{c.want.green}
                                << "," << int{c.want.blue};
  }
}

// The nearest word by squared Euclidean distance, searching all 65536; the first found, the
// smallest word, among equally near ones.
uint16_t BruteForceNearest(Rgb8 colour) {
  uint32_t best = 0;
  int bestDistance = 1 << 30;
  for (uint32_t word = 0; word < 65536; ++word) {
    const Rgb8 widened = WidenColourWord(word);
    const int r = widened.red - colour.red;
    const int g = widened.green - colour.green;
    const int b = widened.blue - colour.blue;
    const int distance = r * r + g * g + b * b;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = word;
    }
  }
  return static_cast<uint16_t>(best);
}

void ExpectNearest(Rgb8 colour, const char* what) {
  const uint16_t have = NearestColourWord(colour);
  const uint16_t want = BruteForceNearest(colour);
  EXPECT_EQ(have, want) << what << " (" << int(colour.red) << ", " << int(colour.green) << ", "
                        << int(colour.blue) << "): have word " << std::hex << have << ", want " << want;
}

TEST(NearestColourWord, EveryWidenedColourMapsBackToItsWord) {
  // The 65536 widened colours are all different, so the mapping must find each one exactly.
  for (uint32_t word = 0; word < 65536; ++word) {
    ASSERT_EQ(NearestColourWord(WidenColourWord(word)), word) << "word " << word;
  }
}

TEST(NearestColourWord, ForEveryChannelValueAgreesWithBruteForce) {
  for (int v = 0; v < 256; ++v) {
    const uint8_t c = static_cast<uint8_t>(v);
    ExpectNearest(Rgb8{c, c, c}, "grey");
    ExpectNearest(Rgb8{c, 0, 0}, "red");
    ExpectNearest(Rgb8{0, c, 0}, "green");
    ExpectNearest(Rgb8{0, 0, c}, "blue");
    // A channel against two others whose best levels want the flag the other way.
    ExpectNearest(Rgb8{c, 4, 252}, "red against flagged");
    ExpectNearest(Rgb8{8, c, 248}, "green against plain");
  }
}

TEST(NearestColourWord, ForRandomColoursAgreesWithBruteForce) {
  fixtures::Random random{0x12345678};
  for (int k = 0; k < 3000; ++k) {
    const uint32_t bits = random.Next();
    ExpectNearest(Rgb8{static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16)},
                  "random");
  }
}

TEST(NearestColourWord, TheFlagReachesWhatFifteenBitsCannot) {
  // The flag gives the levels 4 above the multiples of 8, and the channel maximum 252 instead
  // of 248.
  struct Case {
    Rgb8 colour;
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
