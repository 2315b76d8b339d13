// Where a pack ends inside a picture: what libkvr tells of a pack beyond its listing. (Not the
// plug-in's: its listing ends there in silence, as a viewer expects.)
//
// Pure logic: the input is read through the walk's PackInput.
#pragma once

#include <cstdint>

#include "pack_scan.h"
#include "reason.h"

// A picture header after the end of a walk whose picture runs past the end of the input: the
// walk measures every header against the input, and so passes over such a picture in silence.
struct PackCut {
  bool found;
  uint32_t position;  // where the picture begins
  uint32_t needs;     // its length
  uint32_t remains;   // the bytes from its position to the end of the input
};

// Looks where the walk would have looked for a picture after byte `end` (the end of the last
// entry it handed over, or the walk's start when it handed over none): at `end` and 4, 8 and 12
// bytes on, then, when `end` is off the 4-byte grid, at the next four multiples of 4. The first
// of these whose 16 bytes (zeros past the end of the input) hold a header by its fields alone,
// and whose picture does not fit in what remains, is the cut. Writes `*cut` (found or not) and
// returns Done, or why the read there failed (reader input only).
Reason FindPackCut(const PackInput& input, uint32_t end, PackCut* cut);
