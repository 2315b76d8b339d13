// libkvr's probe and decode on fuzzed bytes, held to Meran: the first byte chooses the format.
//
// What must agree: libkvr decodes exactly what Meran's GetPicture decodes from a memory block of
// the same bytes (at least 16 of them: Meran's least), to the same pixels in every format; what
// it decodes, kvr_probe calls a picture (or a pack) of the same geometry; a refusal says why.
#include "fuzz_support.h"
#include "kvr.h"
#include "meran_exports.h"
#include "plugin_abi.h"

namespace {

// Meran's pixels as RGB8, rows from the top; empty when it refuses.
std::string MeranRgb(const fuzz::ExactCopy& input) {
  HLOCAL info = nullptr, bits = nullptr;
  if (GetPicture(input.address(), input.length(), 1, &info, &bits, nullptr, 0) != Ok) return {};
  const std::string header = fuzz::TakeBlock(info);
  const std::string pixels = fuzz::TakeBlock(bits);
  BitmapInfoHeader bitmap;
  std::memcpy(&bitmap, header.data(), sizeof bitmap);
  const uint32_t width = static_cast<uint32_t>(bitmap.biWidth), height = static_cast<uint32_t>(bitmap.biHeight);
  const size_t stride = (size_t{width} * bitmap.biBitCount + 31) / 32 * 4;
  std::string rgb;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = reinterpret_cast<const uint8_t*>(pixels.data()) + (height - 1 - y) * stride;
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* bgr = row + 3 * x;
      if (bitmap.biBitCount != 24) {
        const uint32_t index = bitmap.biBitCount == 8 ? row[x] : (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15);
        bgr = reinterpret_cast<const uint8_t*>(header.data()) + 40 + 4 * index;
      }
      rgb += static_cast<char>(bgr[2]);
      rgb += static_cast<char>(bgr[1]);
      rgb += static_cast<char>(bgr[0]);
    }
  }
  return rgb;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const kvr_format format = static_cast<kvr_format>(1 + data[0] % 3);
  fuzz::ExactCopy input(data + 1, size - 1);
  PortableResetCalls();

  void* out = nullptr;
  size_t outSize = 0;
  kvr_picture_info info;
  kvr_palette palette;
  const kvr_error error = kvr_decode_alloc(input.data(), input.size(), format, &out, &outSize, &info, &palette);
  FUZZ_CHECK(error == KVR_OK || error == KVR_ENOTKVR || error == KVR_ETRUNCATED || error == KVR_EFORMAT);
  const std::string meran = input.size() >= 16 ? MeranRgb(input) : std::string();
  fuzz::CheckNothingHeld(0);
  if (input.size() >= 16) FUZZ_CHECK((error == KVR_OK || error == KVR_EFORMAT) == !meran.empty());
  if (error != KVR_OK) {
    FUZZ_CHECK(out == nullptr);
    return 0;
  }
  size_t want = 0;
  FUZZ_CHECK(kvr_decoded_size(&info, format, &want) == KVR_OK && want == outSize);
  FUZZ_CHECK(info.length <= input.size() && palette.count == (info.depth == 24 ? 0u : 1u << info.depth));
  const uint8_t* pixels = static_cast<const uint8_t*>(out);
  if (!meran.empty()) {
    // Every pixel as Meran shows it, in the chosen format.
    const size_t count = size_t{info.width} * info.height;
    FUZZ_CHECK(meran.size() == 3 * count);
    for (size_t k = 0; k < count; ++k) {
      const uint8_t* rgb = format == KVR_FORMAT_INDEX8 ? palette.rgb[pixels[k]] : pixels + (format == KVR_FORMAT_RGB8 ? 3 : 4) * k;
      FUZZ_CHECK(std::memcmp(rgb, meran.data() + 3 * k, 3) == 0);
      if (format == KVR_FORMAT_RGBA8) FUZZ_CHECK(pixels[4 * k + 3] == 255);
    }
  }
  kvr_free(out);

  kvr_probe_result probe;
  FUZZ_CHECK(kvr_probe(input.data(), input.size(), &probe) == KVR_OK);
  FUZZ_CHECK(probe.kind != KVR_KIND_NEITHER);
  if (probe.kind == KVR_KIND_PICTURE) {
    FUZZ_CHECK(std::memcmp(&probe.picture, &info, sizeof info) == 0);
    FUZZ_CHECK(probe.missing == 0 && probe.trailing == input.size() - info.length);
  }
  return 0;
}
