// What a file is: a KVR picture, a KVR pack, or neither, as libkvr's probe tells it
// (kvr_probe_file), with what the picture's header says; and the user's words for a file that
// cannot be read.
#pragma once

#include <cstdint>
#include <string>

#include "core/status.h"
#include "kvr.h"

namespace kvr {

// What a picture's header says.
struct PictureFacts {
  kvr_variant variant = KVR_VARIANT_AUTO;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 0;   // of the decoded picture: 4, 8 or 24
  uint64_t length = 0;  // header, palette and pixel data

  const char* variantName() const { return kvr_variant_name(variant); }
};

PictureFacts FactsOf(const kvr_picture_info& info);

enum class FileKind { Picture, Pack, Neither };

struct FileFacts {
  FileKind kind = FileKind::Neither;
  uint64_t size = 0;
  PictureFacts picture;   // a picture: its header's facts
  uint64_t trailing = 0;  // a picture: the bytes of the file after it
  uint64_t missing = 0;   // a picture cut short: the bytes the file lacks of it
};

// The largest file the tool reads as a picture or a pack. A viewer's plug-ins take a file's size
// in 32 bits, and 0xFFFFFFFF as none, so a viewer shows nothing of a larger one; the tool tells
// the user so instead of reading what a viewer cannot.
constexpr uint64_t kLargestFileForThePlugins = 0xFFFFFFFEu;

// What `path` is, by kvr_probe_file: a pack when the archive plug-in would take it for one, or
// when more pictures follow its first (a pack cut short in its second picture, say); else a
// picture when the image plug-in would take it, with the bytes after it counted; else neither.
// Fails as OpenInputFile does for a file that cannot be opened (or is no regular file), and for
// a picture or pack larger than kLargestFileForThePlugins.
Status ClassifyFile(const std::string& path, FileFacts* facts);

// "cut short: the picture needs 2406 bytes and 2399 remain": of a picture that a file of
// `fileSize` bytes does not hold whole.
Status PictureCutShort(const PictureFacts& picture, uint64_t fileSize);

// Ok for a picture its file holds whole; else PictureCutShort.
Status CheckWholePicture(const FileFacts& facts);

}  // namespace kvr
