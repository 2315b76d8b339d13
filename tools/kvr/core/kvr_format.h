// The KVR picture format in the tool's own terms: the five variants with their names, depths and
// lengths, reading a header's variant and size, and checking that some bytes are one whole
// picture.
//
// A picture is a header, a palette of big-endian colour words (indexed variants only) and the
// pixel data, with nothing between or after them:
//   "pp"    6-byte header "pp" W H,    16 words, (W × H) / 2 bytes of 4-bit indexes
//   "PP"    6-byte header "PP" W H,   256 words, W × H bytes of 8-bit indexes
//   "DC"    6-byte header "DC" W H,   no palette, W × H colour words
//   long4  16-byte header 00 00 00 10 W H 48 (W × H) / 2,  then as "pp"
//   long8  16-byte header 00 01 01 00 W H 528 W × H,       then as "PP"
// W and H are big-endian 16-bit numbers, the two long fields after them big-endian 32-bit: the
// offset of the pixel data (header and palette) and its length. Pixels run from the top row
// down, each row from the left, rows not padded; a 4-bit byte holds the left pixel of its pair in
// the high four bits. The 4-bit data is one run over the whole picture, so with an odd pixel
// count the last pixel has no byte and a reader shows it as palette entry 0. The long 4-bit
// variant cannot describe an odd pixel count at all: its length field doubled must be W × H.
//
// The plug-ins decide what is a picture; the tool names the variant of a header they have
// accepted, works out how long a picture that runs past the end of its file would have been,
// and checks the pictures it is asked to pack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/status.h"

namespace kvr {

enum class Variant { PP, DC, pp, Long8, Long4 };

struct VariantInfo {
  Variant variant;
  const char* name;         // "PP", "DC", "pp", "long8", "long4"
  int depth;                // of the decoded bitmap: 8, 24, 4
  uint32_t headerLength;    // 6 or 16
  uint32_t paletteEntries;  // 256, 0 or 16 colour words
};

// The table row of `variant`.
const VariantInfo& InfoOf(Variant variant);

// The variant whose name is `name`, case and all; false, with `*variant` untouched, for any
// other text.
bool VariantNamed(const std::string& name, Variant* variant);

// A KVR picture is 1 to 2048 pixels each way.
constexpr uint32_t kMaxSide = 2048;

// Ok when a picture of width × height pixels can be a KVR picture, else a failure that gives the
// size and the limits.
Status CheckPictureSize(uint64_t width, uint64_t height);

// The variant named by the leading bytes of `head`, of which `available` are readable; false
// when they are none of the five.
bool VariantOfHeader(const uint8_t* head, size_t available, Variant* variant);

// The width and height stored in a header of `variant`; `head` holds at least the header.
void SizeOfHeader(Variant variant, const uint8_t* head, uint32_t* width, uint32_t* height);

// Header, palette and pixel data of a `width` x `height` picture of `variant`. A 4-bit picture
// holds (width x height) / 2 bytes of pixels, rounded down.
uint64_t TotalLength(Variant variant, uint32_t width, uint32_t height);

// The length of the longest KVR picture: direct colour of 2048 x 2048.
uint64_t LargestPictureLength();

// What the header of a whole KVR picture says.
struct PictureShape {
  Variant variant;
  uint32_t width;
  uint32_t height;
  uint32_t length;  // header, palette and pixels
};

// Ok when `bytes` hold exactly one whole KVR picture, by the layout above: a known header with
// both sides 1 to 2048 (and the long variants' two fields exactly as they must be), and no byte
// missing or left over. `*shape` is written on success only.
Status CheckKvrPicture(const uint8_t* bytes, size_t length, PictureShape* shape);

}  // namespace kvr
