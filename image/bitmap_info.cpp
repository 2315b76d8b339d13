/*
 * Builds a Windows bitmap header in a local, copies it to the front of the block, then widens the
 * picture's big-endian palette words into the four-byte slots behind it.
 */
#include "bitmap_info.h"

#include <cstring>

#include "colour_word.h"
#include "picture_decode.h"
#include "plugin_abi.h"

namespace {

// Slots past `entries` are left untouched, so 16 colours leave the other 240 as the caller zeroed
// them.
void WritePalette(const uint8_t* palette, uint32_t entries, uint8_t* slots) {
  for (uint32_t k = 0; k < entries; ++k) {
    const Rgb8 colour = WidenColourWord(ReadBe16(palette + 2 * k));
    uint8_t* slot = slots + 4 * k;
    slot[0] = colour.blue;
    slot[1] = colour.green;
    slot[2] = colour.red;  // slot[3], rgbReserved, keeps its zero
  }
}

}  // namespace

void WriteBitmapInfo(const ImageHeaderInfo& info, const uint8_t* data, uint8_t* infoBlock) {
  BitmapInfoHeader header = {};
  header.biSize = kBitmapHeaderLength;
  header.biWidth = info.width;
  header.biHeight = info.height;  // positive: bottom-up rows
  header.biPlanes = 1;
  header.biBitCount = static_cast<uint16_t>(info.bitDepth);
  header.biCompression = 0;  // BI_RGB
  header.biSizeImage = BitmapStride(info.bitDepth, info.width) * static_cast<uint32_t>(info.height);
  std::memcpy(infoBlock, &header, sizeof header);
  // `data` starts at the palette, not the picture's header; 512 bytes give 256 entries, 32 give
  // 16, and direct colour's 0 writes no slot.
  WritePalette(data, info.paletteLength / 2, infoBlock + kBitmapHeaderLength);
}
