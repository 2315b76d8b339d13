// The KVR picture format in the tool's own terms: the five header variants with their names,
// lengths and depths, reading a header's variant and size, and writing a picture's bytes.
//
// The plug-ins decide what is a picture; the tool only names the variant of a header they have
// accepted, works out how long a picture that runs past the end of its file would have been, and
// writes pictures of its own (the demonstration pack).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvr {

enum class Variant { PP, DC, pp, Long8, Long4 };

struct VariantInfo {
  Variant variant;
  const char* name;        // "PP", "DC", "pp", "long8", "long4"
  int depth;               // of the decoded bitmap: 8, 24, 4
  uint32_t headerLength;   // 6 or 16
  uint32_t paletteLength;  // 512, 0 or 32
};

// The table row of `variant`.
const VariantInfo& InfoOf(Variant variant);

// The variant named by the leading bytes of `head`, of which `available` are readable; false
// when they are none of the five.
bool VariantOfHeader(const uint8_t* head, size_t available, Variant* variant);

// The width and height stored in a header of `variant`; `head` holds at least the header.
void SizeOfHeader(Variant variant, const uint8_t* head, uint32_t* width, uint32_t* height);

// Header, palette and pixel data of a `width` x `height` picture of `variant`. A 4-bit picture
// holds (width x height) / 2 bytes of pixels, rounded down.
uint64_t TotalLength(Variant variant, uint32_t width, uint32_t height);

// A picture to write: palette words (16 or 256 for the indexed variants, none for direct colour)
// and one value a pixel, top row first: a palette index, or the colour word of direct colour.
// Colour words hold blue in bits 10-14, green in 5-9, red in 0-4, and the flag in bit 15.
struct KvrPicture {
  Variant variant = Variant::PP;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint16_t> palette;
  std::vector<uint16_t> pixels;
};

// The picture's bytes, exactly as the format lays them out. Preconditions: the sizes are 1 to
// 2048, `pixels` holds width x height values, `palette` the variant's number of words, and a
// long 4-bit picture has an even number of pixels. A 4-bit picture's indexes run on as one stream
// across rows; with an odd pixel count the last pixel has no byte of its own.
std::vector<uint8_t> EncodeKvr(const KvrPicture& picture);

}  // namespace kvr
