#include "colour_word.h"

namespace {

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

WordChoice ChooseWord(Rgb8 colour, bool flag) {
  const uint32_t raise = flag ? 4 : 0;
  const ChannelChoice red = ChooseLevel(colour.red, raise);
  const ChannelChoice green = ChooseLevel(colour.green, raise);
  const ChannelChoice blue = ChooseLevel(colour.blue, raise);
  const uint32_t word = (flag ? kColourFlag : 0) | (blue.level << 10) | (green.level << 5) | red.level;
  return WordChoice{static_cast<uint16_t>(word), red.error + green.error + blue.error};
}

}  // namespace

uint16_t NearestColourWord(Rgb8 colour) {
  // The squared distance adds up per channel, so for each setting of the flag the channels are
  // chosen on their own; then the nearer of the two words wins, the flag clear on a tie.
  const WordChoice plain = ChooseWord(colour, false);
  const WordChoice raised = ChooseWord(colour, true);
  return raised.error < plain.error ? raised.word : plain.word;
}
