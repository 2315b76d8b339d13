// Writing a KVR pack: pictures back to back from its first byte, in the order given, and zero
// bytes after the last where the walk that lists a pack needs them.
//
// How a pack is listed: a walk finds one picture at each position, starting at 0, and steps over
// its length to the next. At every picture's own position it reads a window of 32 bytes (256 for
// the first, cut to 32 when the pack is shorter) and must find that picture's header at the
// window's first byte; a window that would reach past the end of the pack ends the walk there,
// and the picture is not listed. After the last picture the walk looks once more: with fewer than
// 16 bytes left it stops, with a whole window of zeros it finds no header and stops. A tail of 16
// to 31 bytes is a window that cannot be read: Tobek takes it for the end of the pack too, but a
// reader that insists on reading the window fails the listing there, so the tail is never left
// at that length.
//
// Hence the walk's padding rule. Every window lies inside the pack when the last picture's does,
// since every other picture starts before it; so, for a last picture of L bytes:
//   L >= 32        no padding: its window ends inside it;
//   16 < L < 32    32 - L zero bytes: the window ends with the pack, and fewer than 16 bytes
//                  follow the picture;
//   L <= 16        32 zero bytes: the 32 - L the window needs would leave 16 or more, so a whole
//                  window of zeros follows the picture instead.
// Only direct-colour pictures of at most 12 pixels are shorter than 32 bytes (2 × W × H + 6), and
// those of at most 5 pixels are 16 bytes or less; the smallest, 1 × 1, is 8 bytes.
//
// Before any listing, a viewer asks whether the file is a pack at all (Tobek's IsSupported). That
// probe finds the first picture at the start and a second right after it, and, when it is given
// a handle on the file or the first picture is longer than 1792 bytes, it reads 256 bytes there:
// at least 256 bytes must follow the first picture, or the file is not taken for a pack. So a
// pack whose later pictures are fewer bytes than that ends with zeros up to that length (and a
// tail that would be 16 to 31 bytes long becomes 32). A pack of one picture is that picture's
// own bytes, which no probe takes for a pack: a viewer opens it as a picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/output_file.h"
#include "core/status.h"

namespace encoder {

// The zero bytes that follow the last picture of a pack of `count` pictures (at least 1) that
// hold `length` bytes in all, the first `firstLength` of them and the last `lastLength`, by the
// two rules above.
uint32_t PackTailPadding(uint32_t count, uint64_t length, uint32_t firstLength, uint32_t lastLength);

// The longest pack: a reader positions itself in a pack with signed 32-bit offsets.
constexpr uint64_t kMaxPackLength = 0x7FFFFFFF;

// Writes a pack through an OutputFile: the pack appears under its name whole, after Finish, or
// not at all (when any step fails, or the writer is destroyed before Finish).
class PackWriter {
 public:
  // Begins the pack `path`; see OutputFile::Open.
  kvr::Status Open(const std::string& path, bool replace);
  // Appends one KVR picture: `picture` must hold exactly one whole picture (CheckKvrPicture), and
  // the pack must stay within kMaxPackLength. A picture refused leaves the pack as it was, so
  // the caller may stop or go on; a failed write ends the pack.
  kvr::Status Add(const uint8_t* picture, size_t length);
  // Writes the padding and gives the pack its name. Fails for a pack of no picture.
  kvr::Status Finish();

  uint32_t pictures() const { return pictures_; }
  // The bytes written so far: the pictures, and after Finish the padding.
  uint64_t length() const { return length_; }

 private:
  kvr::OutputFile file_;
  uint64_t length_ = 0;
  uint32_t firstLength_ = 0;
  uint32_t lastLength_ = 0;
  uint32_t pictures_ = 0;
};

}  // namespace encoder
