#include "encode/colour_word.h"

namespace encoder {

using kvr::Rgb;

namespace {

constexpr uint16_t kFlag = 0x8000;
constexpr uint32_t kTopLevel = 31;

// The best 5-bit level for one channel under one setting of the flag, and its squared error.
// The widened values are 8v (flag clear) or 8v + 4 (flag set); of two equally near levels the
// lower is taken.
struct ChannelChoice {
  uint32_t level;
  uint32_t error;
};

ChannelChoice ChooseLevel(uint32_t value, uint32_t raise) {
  // Nearest multiple of 8 to (value - raise), halves rounded down, kept inside 0 to 31.
  const uint32_t shifted = value > raise ? value - raise : 0;
  uint32_t level = (shifted + 3) / 8;
  if (level > kTopLevel) level = kTopLevel;
  const int32_t difference = static_cast<int32_t>(value) - static_cast<int32_t>(level * 8 + raise);
  return ChannelChoice{level, static_cast<uint32_t>(difference * difference)};
}

struct WordChoice {
  uint16_t word;
  uint32_t error;
};

WordChoice ChooseWord(Rgb colour, bool flag) {
  const uint32_t raise = flag ? 4 : 0;
  const ChannelChoice red = ChooseLevel(colour.red, raise);
  const ChannelChoice green = ChooseLevel(colour.green, raise);
  const ChannelChoice blue = ChooseLevel(colour.blue, raise);
  const uint32_t word = (flag ? kFlag : 0) | (blue.level << 10) | (green.level << 5) | red.level;
  return WordChoice{static_cast<uint16_t>(word), red.error + green.error + blue.error};
}

}  // namespace

Rgb WidenColourWord(uint16_t word) {
  const uint32_t raise = (word & kFlag) ? 4 : 0;
  return Rgb{static_cast<uint8_t>((word & 31) * 8 + raise),
             static_cast<uint8_t>(((word >> 5) & 31) * 8 + raise),
             static_cast<uint8_t>(((word >> 10) & 31) * 8 + raise)};
}

uint16_t NearestColourWord(Rgb colour) {
  // The squared distance adds up per channel, so for each setting of the flag the channels are
  // chosen on their own; then the nearer of the two words wins, the flag clear on a tie.
  const WordChoice plain = ChooseWord(colour, false);
  const WordChoice raised = ChooseWord(colour, true);
  return raised.error < plain.error ? raised.word : plain.word;
}

}  // namespace encoder
