// Turning the data of a KVR picture into rows from the top in 8-bit channels, or into its
// palette indexes, one a byte: the forms libkvr hands out. The pixel data is read as for the
// DIB rows (picture_decode.h), direct colour widened by the same row functions
// (direct_colour.h), palettes by the format's widening. Plain logic on byte buffers.
#pragma once

#include <cstdint>

#include "colour_word.h"
#include "kvr_picture.h"

enum class RowForm : uint8_t {
  Rgb8,    // red, green, blue
  Rgba8,   // red, green, blue, 255
  Index8,  // the palette index; 4- and 8-bit pictures only
};

constexpr uint32_t BytesPerPixel(RowForm form) { return form == RowForm::Rgb8 ? 3 : form == RowForm::Rgba8 ? 4 : 1; }

// The palette of a 4- or 8-bit picture as a reader shows it: paletteLength / 2 colours (16 or
// 256) into `palette`. `data` holds PictureDataLength(info) bytes.
void WidenPalette(const ImageHeaderInfo& info, const uint8_t* data, Rgb8* palette);

// Writes every pixel in `form` at `out`: width × height × BytesPerPixel(form) bytes, rows from the
// top, not padded. Precondition: Index8 only for depths 4 and 8; `data` holds
// PictureDataLength(info) bytes, and no byte beyond them is read.
void ConvertRowsFromTop(const ImageHeaderInfo& info, const uint8_t* data, RowForm form, uint8_t* out);
