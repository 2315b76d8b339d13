/*
 * Makes a picture filled with one colour.
 */
#include "core/rgb_image.h"

namespace kvr {

// The product starts as size_t, so it does not wrap at 32 bits where size_t is wider.
RgbImage::RgbImage(uint32_t w, uint32_t h, uint8_t red, uint8_t green, uint8_t blue)
    : width(w), height(h), rgb(size_t{w} * h * 3) {
  for (size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = red;
    rgb[i + 1] = green;
    rgb[i + 2] = blue;
  }
}

}  // namespace kvr
