#include "nearest_word.h"

#include <array>
#include <cmath>
#include <limits>

#include "colour_word.h"

namespace libkvr {

namespace {

// libimagequant compares colours after raising each 8-bit channel v to (v / 255) ^ (0.5499 /
// 0.45455) (its internal gamma over the input's default gamma), kept as a float, and takes the
// squared distance green first, then red plus blue, in floats. Done the same way here, so that
// equal inputs give the same nearest colour.
struct GammaTable {
  std::array<float, 256> level;
  GammaTable() {
    const double exponent = static_cast<double>(0.5499f) / 0.45455;
    for (int v = 0; v < 256; ++v) level[v] = static_cast<float>(std::pow(v / 255.0, exponent));
  }
};

const GammaTable& Gamma() {
  static const GammaTable table;
  return table;
}

struct Colour {
  float red, green, blue;
};

inline float Distance(const Colour& a, const Colour& b) {
  const float red = a.red - b.red, green = a.green - b.green, blue = a.blue - b.blue;
  return green * green + (red * red + blue * blue);
}

class NearestWord {
 public:
  explicit NearestWord(const std::vector<uint16_t>& words) : count_(words.size()) {
    const GammaTable& gamma = Gamma();
    for (size_t k = 0; k < count_; ++k) {
      const Rgb8 widened = WidenColourWord(words[k]);
      palette_[k] = Colour{gamma.level[widened.red], gamma.level[widened.green], gamma.level[widened.blue]};
    }
    // A pixel nearer to an entry than half the way to that entry's nearest neighbour has that
    // entry as its nearest: a quarter of the squared distance, the test libimagequant makes.
    for (size_t k = 0; k < count_; ++k) {
      float nearest = std::numeric_limits<float>::max();
      for (size_t j = 0; j < count_; ++j) {
        if (j != k && Distance(palette_[k], palette_[j]) < nearest) nearest = Distance(palette_[k], palette_[j]);
      }
      sureWithin_[k] = nearest / 4.0f;
    }
  }

  // The nearest entry to `colour`, tried first at `guess` (a neighbour's), the lowest index among
  // equally near ones otherwise.
  uint8_t Find(const Colour& colour, uint8_t guess) const {
    if (Distance(colour, palette_[guess]) < sureWithin_[guess]) return guess;
    std::array<float, 256> distances;
    for (size_t k = 0; k < count_; ++k) distances[k] = Distance(colour, palette_[k]);
    size_t best = 0;
    for (size_t k = 1; k < count_; ++k) {
      if (distances[k] < distances[best]) best = k;
    }
    return static_cast<uint8_t>(best);
  }

 private:
  size_t count_;
  std::array<Colour, 256> palette_;
  std::array<float, 256> sureWithin_;
};

}  // namespace

void MapToNearestWords(const RgbPixels& image, const std::vector<uint16_t>& words, std::vector<uint8_t>* indexes) {
  const NearestWord nearest(words);
  const GammaTable& gamma = Gamma();
  indexes->resize(size_t{image.width} * image.height);
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint8_t* row = image.rgb + 3 * size_t{image.width} * y;
    uint8_t* out = indexes->data() + size_t{image.width} * y;
    uint8_t last = 0;  // neighbouring pixels mostly share an entry
    for (uint32_t x = 0; x < image.width; ++x) {
      const uint8_t* p = row + 3 * size_t{x};
      last = nearest.Find(Colour{gamma.level[p[0]], gamma.level[p[1]], gamma.level[p[2]]}, last);
      out[x] = last;
    }
  }
}

}  // namespace libkvr
