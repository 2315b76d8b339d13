// A pack's entries, as libkvr lists them (the names and positions the archive plug-in gives), and
// the one thing a viewer's listing does not say: that the pack was cut short.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/file_bytes.h"
#include "core/input_kind.h"
#include "core/status.h"
#include "kvr.h"

namespace kvr {

struct PackEntry {
  std::string name;  // as listed: 000.KVR, 001.KVR, ...
  uint64_t position = 0;
  uint64_t length = 0;
  PictureFacts picture;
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
  // The pack, open on its file and read by libkvr (from any number of threads at once) until the
  // last holder lets it go.
  std::shared_ptr<kvr_pack> pack;
};

// The pack `path` walked from its first byte: its entries, and where it ends inside a picture. A
// pack in which nothing is listed and no cut is seen fails as a viewer's listing does ("not a KVR
// image").
Status ListPack(const std::string& path, PackListing* listing);

// ListPack of a file that ClassifyFile takes for a pack; any other file fails, with a word on
// what it is instead.
Status OpenPack(const std::string& path, PackListing* listing);

// Entry `index`'s bytes, exactly as the pack holds them.
Status ReadEntry(const PackListing& listing, size_t index, Bytes* bytes);

// "cut short: the picture after 004.KVR, at byte 5120, needs 1048 bytes and 96 remain"
std::string CutMessage(const PackListing& listing);

// {"position": ..., "needs": ..., "remains": ...}
std::string CutAsJson(const PackCut& cut);

}  // namespace kvr
