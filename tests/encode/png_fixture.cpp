/*
 * Turns a picture given as plain numbers into the bytes of a PNG file in memory. WritePng first
 * prepares everything libpng will read (packed rows, pointers to them, palette, transparency) in
 * one PngWrite, and then Run makes the libpng calls in file order while Append collects the
 * output. An error inside libpng jumps back into Run, which reports it as false, and WritePng
 * turns that into an exception. The PngWrite destructor frees libpng's structures on success and
 * failure alike.
 */
#include "png_fixture.h"

#include <png.h>

#include <stdexcept>

namespace png_fixture {

namespace {

// What must survive libpng's longjmp: kept in WritePng's frame, reached through a pointer.
struct PngWrite {
  png_structp png = nullptr;
  png_infop info = nullptr;
  Bytes file;
  std::vector<Bytes> rows;
  std::vector<png_bytep> rowPointers;
  std::vector<png_color> colours;
  std::vector<png_byte> alphas;
  png_color_16 transparent = {};
  ~PngWrite() {
    // Either structure may be missing when creation failed part-way; libpng takes a null info
    // pointer as nothing to free.
    if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  }
};

// libpng calls this for each piece of output; the io pointer is the file vector that Run
// registered.
void Append(png_structp png, png_bytep data, size_t length) {
  Bytes* file = static_cast<Bytes*>(png_get_io_ptr(png));
  file->insert(file->end(), data, data + length);
}

// Nothing is buffered here, but a function must be given: with null, libpng would flush the io
// pointer as a FILE.
void Flush(png_structp) {}

// Packs one row of samples as the file stores them: below 8 bits, several to a byte from the
// high bits down; 16 bits big-endian.
Bytes PackRow(const PngPicture& picture, uint32_t y) {
  const size_t perRow = size_t{picture.width} * Channels(picture.colourType);
  const uint32_t* samples = picture.samples.data() + y * perRow;
  Bytes row;
  if (picture.bitDepth == 16) {
    for (size_t k = 0; k < perRow; ++k) {
      row.push_back(static_cast<uint8_t>(samples[k] >> 8));
      row.push_back(static_cast<uint8_t>(samples[k]));
    }
    return row;
  }
  const int perByte = 8 / picture.bitDepth;
  // Rounds up to whole bytes: 13 one-bit samples take 2 bytes. The zero fill matters because
  // samples are ORed in, and it leaves the unused low bits of the last byte clear.
  row.assign((perRow + perByte - 1) / perByte, 0);
  for (size_t k = 0; k < perRow; ++k) {
    // At 2 bits, sample 5 is the second in byte 1: its shift is 8 - 2 × 2 = 4, so it fills bits 5
    // and 4.
    const int shift = 8 - picture.bitDepth * (1 + static_cast<int>(k % perByte));
    row[k / perByte] = static_cast<uint8_t>(row[k / perByte] | (samples[k] << shift));
  }
  return row;
}

bool Run(const PngPicture& picture, PngWrite* write) {
  // Must come before the calls below, as their errors return here with a non-zero value. This
  // frame holds no object with a destructor, which a longjmp would skip.
  if (setjmp(png_jmpbuf(write->png))) return false;
  png_set_write_fn(write->png, &write->file, Append, Flush);
  // The header goes first because libpng checks the palette and transparency against its colour
  // type.
  png_set_IHDR(write->png, write->info, picture.width, picture.height, picture.bitDepth,
               picture.colourType, picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!write->colours.empty()) {
    png_set_PLTE(write->png, write->info, write->colours.data(), static_cast<int>(write->colours.size()));
  }
  if (!write->alphas.empty()) {
    png_set_tRNS(write->png, write->info, write->alphas.data(), static_cast<int>(write->alphas.size()), nullptr);
  } else if (!picture.transparentColour.empty()) {
    png_set_tRNS(write->png, write->info, nullptr, 0, &write->transparent);
  }
  png_write_info(write->png, write->info);
  // Takes whole rows even for an interlaced picture; libpng picks out the pixels of each pass
  // itself.
  png_write_image(write->png, write->rowPointers.data());
  png_write_end(write->png, nullptr);
  return true;
}

}  // namespace

int Channels(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    // Grey has one sample per pixel, and so has a palette picture: its index.
    default: return 1;
  }
}

Bytes WritePng(const PngPicture& picture) {
  PngWrite write;
  for (uint32_t y = 0; y < picture.height; ++y) write.rows.push_back(PackRow(picture, y));
  // Pointers are taken once all rows are in place; the rows must not change again before Run has
  // written them.
  for (Bytes& row : write.rows) write.rowPointers.push_back(row.data());
  bool anyAlpha = false;
  for (const PaletteEntry& entry : picture.palette) {
    write.colours.push_back(png_color{entry.red, entry.green, entry.blue});
    anyAlpha = anyAlpha || entry.alpha != 255;
  }
  if (anyAlpha) {
    // Alphas match palette entries by position, so opaque entries are listed too.
    for (const PaletteEntry& entry : picture.palette) write.alphas.push_back(entry.alpha);
  }
  const std::vector<uint32_t>& t = picture.transparentColour;
  if (t.size() == 1) write.transparent.gray = static_cast<png_uint_16>(t[0]);
  if (t.size() == 3) {
    write.transparent.red = static_cast<png_uint_16>(t[0]);
    write.transparent.green = static_cast<png_uint_16>(t[1]);
    write.transparent.blue = static_cast<png_uint_16>(t[2]);
  }
  write.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (write.png == nullptr) throw std::runtime_error("png_create_write_struct failed");
  write.info = png_create_info_struct(write.png);
  // Run needs the info structure, so the null test comes first. Throwing here, after Run has
  // returned, keeps the exception out of libpng's own frames.
  if (write.info == nullptr || !Run(picture, &write)) throw std::runtime_error("libpng refused the picture");
  return write.file;
}

}  // namespace png_fixture
