#include "nearest_word.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "colour_word.h"

namespace libkvr {

namespace {

// libimagequant compares colours after raising each 8-bit channel v to (v / 255) ^ (0.5499 /
// 0.45455) (its internal gamma over the input's default gamma), kept as a float, and takes the
// squared distance green first, then red plus blue, in floats. Done the same way here, so that
// the nearest word is libimagequant's, but where two words are exactly as near: libimagequant
// takes the one its search meets first, this the lower index.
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
      byGreen_[k] = static_cast<uint8_t>(k);
    }
    std::sort(byGreen_.begin(), byGreen_.begin() + count_,
              [this](uint8_t a, uint8_t b) { return palette_[a].green < palette_[b].green; });
    for (size_t k = 0; k < count_; ++k) greens_[k] = palette_[byGreen_[k]].green;
    // A pixel nearer to an entry than half the way to that entry's nearest neighbour has that
    // entry as its nearest: a quarter of the squared distance, the test libimagequant makes.
    for (size_t k = 0; k < count_; ++k) {
      float nearest = std::numeric_limits<float>::max();
      for (size_t j = 0; j < count_; ++j) {
        if (j != k) nearest = std::min(nearest, Distance(palette_[k], palette_[j]));
      }
      sureWithin_[k] = nearest / 4.0f;
    }
  }

  // The nearest entry to `colour`, tried first at `guess` (a neighbour's); among equally near
  // entries the lowest index.
  uint8_t Find(const Colour& colour, uint8_t guess) const {
    float best = Distance(colour, palette_[guess]);
    if (best < sureWithin_[guess]) return guess;
    uint8_t found = guess;
    // Outwards from the pixel's green along the entries sorted by green: an entry whose green
    // alone is farther than the best so far cannot be nearer, nor can any beyond it.
    auto consider = [&](size_t at) {
      const float green = greens_[at] - colour.green;
      if (green * green > best) return false;
      const uint8_t k = byGreen_[at];
      const float d = Distance(colour, palette_[k]);
      if (d < best || (d == best && k < found)) {
        best = d;
        found = k;
      }
      return true;
    };
    const size_t middle = static_cast<size_t>(std::lower_bound(greens_.begin(), greens_.begin() + count_, colour.green) -
                                              greens_.begin());
    size_t up = middle, down = middle;
    bool goUp = up < count_, goDown = down > 0;
    while (goUp || goDown) {
      if (goUp) goUp = consider(up) && ++up < count_;
      if (goDown) goDown = consider(down - 1) && --down > 0;
    }
    return found;
  }

 private:
  size_t count_;
  std::array<Colour, 256> palette_;
  std::array<float, 256> sureWithin_;
  std::array<uint8_t, 256> byGreen_;  // the entries in order of green
  std::array<float, 256> greens_;     // their greens, in that order
};

}  // namespace

void MapToNearestWords(const RgbPixels& image, const std::vector<uint16_t>& words, std::vector<uint8_t>* indexes) {
  const NearestWord nearest(words);
  const GammaTable& gamma = Gamma();
  indexes->resize(size_t{image.width} * image.height);
  // Rows on the quantiser's threads (as the caller set them): each row is mapped on its own.
  const int64_t height = image.height;
#pragma omp parallel for schedule(static)
  for (int64_t y = 0; y < height; ++y) {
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
