// Finding the images of a KVR pack, as format/pack_layout.h describes it: the header
// recognizer asked at a few candidate positions after each image.
//
// Pure logic: works on byte buffers that it is given, or on windows that a reader supplied by the
// caller fetches from a file. Nothing here touches the platform.
#pragma once

#include <cstdint>

#include "kvr_picture.h"
#include "pack_layout.h"
#include "reason.h"

// One image found in a pack. Positions are absolute: from the beginning of the file, or of the
// memory block, never from where the walk started.
struct PackEntry {
  uint32_t position;       // the image's first header byte
  uint32_t length;         // its total length: header, palette and pixels
  ImageHeaderInfo header;  // what its header says (header.totalLength is `length`)
};

// Looks for a KVR header at the offsets 0, 4, 8, ... below `window` - 16 of `bytes`.
// Precondition: `window` bytes are readable at `bytes`; no byte beyond them is read.
// `available` is handed unchanged to the recognizer at every offset (0: no length test), so an
// image found at an offset above 0 has only been measured from `bytes` on.
// Returns the offset of the first header found and writes what it says to `*header`; returns -1,
// writing nothing, when no offset holds one. A window of 16 bytes or less tests none.
int32_t ScanForImage(const uint8_t* bytes, uint32_t available, ImageHeaderInfo* header,
                     int32_t window);

// Fetches `count` bytes at absolute `position` of the pack into `buffer`. Answers Done, or why
// the read failed. The walk only asks for windows that lie inside the input.
typedef Reason (*PackWindowReader)(void* context, uint32_t position, uint32_t count,
                                   uint8_t* buffer);

// The input a walk runs over: a memory block read in place, or a file read window by window.
struct PackInput {
  uint32_t total;            // the end of the pack: the block's length or the file's size
  const uint8_t* memory;     // memory input: `total` readable bytes; null for reader input
  PackWindowReader read;     // reader input: fetches the windows
  void* readContext;
};

inline PackInput MemoryPackInput(const uint8_t* bytes, uint32_t length) {
  return PackInput{length, bytes, nullptr, nullptr};
}
inline PackInput ReaderPackInput(uint32_t total, PackWindowReader read, void* context) {
  return PackInput{total, nullptr, read, context};
}

// What the walk's action answers for each entry.
enum class WalkStep { GoOn, Stop };

// Called once per entry, in order of position, with its index (0 for the first image found).
typedef WalkStep (*PackAction)(void* context, const PackEntry& entry, uint32_t index);

// Visits the images of the pack that begins at `start` (memory input: 0) and hands each one to
// `action`. Returns Done when no further image can be found, when the input ends inside the next
// window, or when the action stops the walk; otherwise why a window read failed (reader input
// only). Entries handed over before a failure stay handed over.
Reason WalkPack(const PackInput& input, uint32_t start, PackAction action, void* actionContext);

