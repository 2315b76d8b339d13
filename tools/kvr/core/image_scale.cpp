/*
 * Shrinks RGB pictures by area averaging and places them in larger ones. FitInside works out a
 * size for a box, ScaleDown makes a picture of a given size, and Paste copies one into another.
 * ScaleDown has Spans work out, once per axis, which source pixels each output pixel covers and
 * with what weight, then applies the two sets one after the other.
 */
#include "core/image_scale.h"

#include <cmath>

namespace kvr {

namespace {

// The source pixels one output pixel covers along one axis, with the part of each it covers.
struct Span {
  uint32_t first;
  std::vector<double> weights;  // of source pixels first, first + 1, ...; they sum to 1
};

// Output pixel i of `to` covers source positions [i * from / to, (i + 1) * from / to).
std::vector<Span> Spans(uint32_t from, uint32_t to) {
  std::vector<Span> spans(to);
  // From 5 pixels to 2 the scale is 2.5: output 0 covers source 0, 1 and half of 2 with weights
  // 0.4, 0.4, 0.2, and output 1 starts at source 2 with 0.2, 0.4, 0.4.
  const double scale = static_cast<double>(from) / to;
  for (uint32_t i = 0; i < to; ++i) {
    const double begin = i * scale;
    const double end = (i + 1) * scale;
    Span& span = spans[i];
    span.first = static_cast<uint32_t>(std::floor(begin));
    // `s < from` guards the last span, whose end may come out slightly above `from` through
    // rounding and would otherwise take in a pixel past the edge.
    for (uint32_t s = span.first; s < from && s < end; ++s) {
      const double covered = std::fmin(end, s + 1.0) - std::fmax(begin, static_cast<double>(s));
      span.weights.push_back(covered / scale);
    }
  }
  return spans;
}

uint8_t Round(double value) {
  // Clamped before the cast, which would otherwise wrap a value outside 0 to 255.
  const long rounded = std::lround(value);
  return static_cast<uint8_t>(rounded < 0 ? 0 : rounded > 255 ? 255 : rounded);
}

}  // namespace

void FitInside(uint32_t width, uint32_t height, uint32_t boxWidth, uint32_t boxHeight, uint32_t* outWidth,
               uint32_t* outHeight) {
  // The smaller ratio makes both sides fit, and the 1.0 prevents enlarging. A 300 x 100 picture in
  // a 64 x 64 box scales by 0.2133 to 64 x 21.
  const double scale = std::fmin(1.0, std::fmin(static_cast<double>(boxWidth) / width,
                                                static_cast<double>(boxHeight) / height));
  // A very thin picture can round to 0: 1000 x 1 in a 100 x 100 box gives a height of 0.1, which
  // the lines below raise to 1.
  const long w = std::lround(width * scale), h = std::lround(height * scale);
  *outWidth = static_cast<uint32_t>(w < 1 ? 1 : w > static_cast<long>(boxWidth) ? boxWidth : w);
  *outHeight = static_cast<uint32_t>(h < 1 ? 1 : h > static_cast<long>(boxHeight) ? boxHeight : h);
}

RgbImage ScaleDown(const RgbImage& source, uint32_t width, uint32_t height) {
  // Rows first, then columns: a box filter is separable, so this is the area average itself.
  const std::vector<Span> across = Spans(source.width, width);
  const std::vector<Span> down = Spans(source.height, height);
  // Already `width` wide but still as high as the source. Kept as doubles so that rounding happens
  // once, at the very end, and not in both passes.
  std::vector<double> narrow(size_t{width} * source.height * 3);
  for (uint32_t y = 0; y < source.height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      double sum[3] = {0, 0, 0};
      const Span& span = across[x];
      for (size_t k = 0; k < span.weights.size(); ++k) {
        const uint8_t* pixel = source.At(span.first + static_cast<uint32_t>(k), y);
        for (int c = 0; c < 3; ++c) sum[c] += span.weights[k] * pixel[c];
      }
      for (int c = 0; c < 3; ++c) narrow[(size_t{y} * width + x) * 3 + c] = sum[c];
    }
  }
  RgbImage out(width, height);
  for (uint32_t y = 0; y < height; ++y) {
    const Span& span = down[y];
    for (uint32_t x = 0; x < width; ++x) {
      double sum[3] = {0, 0, 0};
      for (size_t k = 0; k < span.weights.size(); ++k) {
        // `first + k` is a source row here, and the row stride is the new `width`, not the
        // source's.
        const double* pixel = &narrow[((span.first + k) * width + x) * 3];
        for (int c = 0; c < 3; ++c) sum[c] += span.weights[k] * pixel[c];
      }
      uint8_t* target = out.At(x, y);
      for (int c = 0; c < 3; ++c) target[c] = Round(sum[c]);
    }
  }
  return out;
}

void Paste(const RgbImage& source, uint32_t x, uint32_t y, RgbImage* target) {
  // The corner is unsigned, so only the right and bottom can be cut; a corner beyond either edge
  // copies nothing.
  for (uint32_t row = 0; row < source.height && y + row < target->height; ++row) {
    for (uint32_t column = 0; column < source.width && x + column < target->width; ++column) {
      const uint8_t* from = source.At(column, row);
      uint8_t* to = target->At(x + column, y + row);
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
    }
  }
}

}  // namespace kvr
