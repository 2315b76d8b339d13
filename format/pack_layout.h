// The layout of a KVR pack: how a reader finds its pictures, how it tells a pack from a lone
// picture, and so what a writer must lay down.
//
// A pack has no directory: it is a run of KVR pictures, one after another, with at most 12 bytes
// of padding between them, optionally led by a big-endian offset word that gives the distance to
// the first picture. A reader walks it: at the start it reads a window of kFirstWindow bytes and
// tests for a header at every kScanStep-th offset below the window's end minus kHeaderProbeBytes;
// after each picture it reads a window of kLaterWindow bytes at the picture's end and tests the
// same way (and, when that end is off the 4-byte grid, once more from the next multiple of 4). A
// window that would reach past the end of the input ends the walk, and with it the listing.
//
// Before any walk, a host asks whether a file is a pack at all. That probe finds the first
// picture and a second one right after it, reading kDetectionRead bytes at each; from the head of
// the file a host has read, it searches up to kFarLookLimit and reads the file only beyond it.
//
// Pure description: no platform, no allocation.
#pragma once

#include <cstdint>

constexpr int32_t kFirstWindow = 256;     // finds a first picture up to 236 bytes in
constexpr int32_t kLaterWindow = 32;      // covers the four aligned candidates after a picture
constexpr uint32_t kScanStep = 4;         // pictures sit at multiples of 4, or right after the last
constexpr uint32_t kDetectionRead = 256;  // every read of the pack probe
constexpr uint32_t kFarLookLimit = 1792;  // the largest position the probe still searches in a head
constexpr uint32_t kDetectionShift = 2;   // the probe's second scan at a position covers the odd pairs

// The longest pack: a reader positions itself in a pack with signed 32-bit offsets.
constexpr uint64_t kMaxPackLength = 0x7FFFFFFF;

// The zero bytes a writer puts after the last picture of a pack of `count` pictures (at least
// 1) that hold `length` bytes in all, the first `firstLength` of them and the last `lastLength`:
//   - the walk reads a later window at the last picture's own position, which must lie inside
//     the pack: none for a picture of 32 bytes or more; 32 - L for one of 16 < L < 32 bytes;
//     32 for one of 16 bytes or less (fewer would leave a tail the walk could not read);
//   - the probe reads kDetectionRead bytes right after the first picture, so with two or more
//     pictures at least that many follow it;
//   - a tail of 16 to 31 bytes is a window that cannot be read: it becomes 32.
// A pack of one picture gets only the first rule: it is that picture, which no probe takes for
// a pack.
uint32_t PackTailPadding(uint32_t count, uint64_t length, uint32_t firstLength, uint32_t lastLength);
