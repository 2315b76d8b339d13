// Files as a viewer sees them: what the plug-ins take a file for, and the entries Tobek lists in a
// pack, with the one thing a listing does not say: that the pack was cut short.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/file_kind.h"
#include "core/kvr_format.h"
#include "core/plugins.h"
#include "core/status.h"

namespace kvr {

struct PackEntry {
  std::string name;  // as listed: 000.KVR, 001.KVR, ...
  uint64_t position = 0;
  uint64_t length = 0;
};

// A picture header after the last listed entry whose picture runs past the end of the file.
struct PackCut {
  bool found = false;
  uint64_t position = 0;
  uint64_t needs = 0;    // the picture's length
  uint64_t remains = 0;  // bytes from its position to the end of the file
};

struct PackListing {
  uint64_t fileSize = 0;
  std::vector<PackEntry> entries;
  PackCut cut;
};

// The entries GetArchiveInfo lists for the pack `path` (a pack from its first byte), then a look
// for a cut: a walk ends silently before a picture that runs past the end, so the bytes right after
// the last entry (or at the start, when nothing was listed), at the positions where the next
// picture could begin, are shown to Meran's IsSupported. A pack in which nothing is listed and no
// cut is seen fails with Tobek's result.
Status ListPack(const Plugins& plugins, const std::string& path, PackListing* listing);

// ListPack of a file that ClassifyFile takes for a pack; any other file fails, with a word on
// what it is instead.
Status OpenPack(const Plugins& plugins, const std::string& path, PackListing* listing);

// "cut short: the picture after 004.KVR, at byte 5120, needs 1048 bytes and 96 remain"
std::string CutMessage(const PackListing& listing);

// {"position": ..., "needs": ..., "remains": ...}
std::string CutAsJson(const PackCut& cut);

}  // namespace kvr
