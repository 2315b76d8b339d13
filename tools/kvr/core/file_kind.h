// What a file is, as a viewer asks the plug-ins, and the one thing more the tool asks: is a file
// that Meran takes for a picture a pack after all?
//
// Tobek's IsSupported refuses some packs that a walk from their start lists: when the first
// picture is longer than the head a viewer shows it (about 1.8 KB), it measures the second
// picture against the file, so a pack cut short inside its second picture is refused, and so is
// one with fewer than 256 bytes after its first picture. Meran then takes the file for its first
// picture, and a viewer would show that one picture and nothing of the rest. The tool takes such a
// file for the pack it is: a file whose first picture is followed by more bytes, among which a
// picture header begins at one of the positions where a walk looks for the next picture. Other
// bytes after a lone picture (padding, junk) leave it a picture, with that many bytes after it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/plugins.h"
#include "core/status.h"

namespace kvr {

enum class FileKind { Picture, Pack, Neither };

struct FileFacts {
  FileKind kind = FileKind::Neither;
  uint64_t size = 0;
  uint64_t pictureLength = 0;  // a picture: the length its header gives
  uint64_t trailing = 0;       // a picture: the bytes of the file after it
};

// The positions where a walk looks for the picture after one that ends at byte `end`: there and
// 4, 8 and 12 bytes on, then, when `end` is not a multiple of 4, the next four multiples of 4.
std::vector<uint64_t> NextPictureCandidates(uint64_t end);

// Whether a file of `fileSize` bytes whose first picture is `firstLength` bytes long holds
// another picture after it: whether `isHeaderAt` takes a position among NextPictureCandidates of
// `firstLength` that lies inside the file. `isHeaderAt(position)` says whether a picture header
// begins there (its 16 header bytes read with zeros past the end of the file).
bool HoldsAnotherPicture(uint64_t firstLength, uint64_t fileSize,
                         const std::function<bool(uint64_t position)>& isHeaderAt);

// True when Meran's IsSupported takes the bytes at `at` of `bytes` (zeros past its end) for the
// start of a picture; `header` then holds its first 16 bytes. `path` is the file they are of.
bool MeranTakes(const Meran& meran, const std::string& path, const std::vector<uint8_t>& bytes, size_t at,
                std::vector<uint8_t>* header);

// The files the plug-ins can be handed: they take a file's size in 32 bits, and 0xFFFFFFFF as
// none, so a larger file would be walked as the few bytes its size is beyond a multiple of 4 GiB.
constexpr uint64_t kLargestFileForThePlugins = 0xFFFFFFFEu;

// What `path` is: a pack when Tobek's IsSupported takes its head (its first 2 KiB, zeros after its
// end), else a picture when Meran's does, unless it holds another picture after its first, which
// makes it a pack; else neither. Fails when the file cannot be read, and for a picture or pack
// larger than kLargestFileForThePlugins.
Status ClassifyFile(const Plugins& plugins, const std::string& path, FileFacts* facts);

}  // namespace kvr
