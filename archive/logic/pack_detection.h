// Whether a file looks like a KVR pack: a probe of a few positions, not a walk (Tobek's
// IsSupported, and libkvr's probe). See format/pack_layout.h.
//
// Pure logic: the file is read through the reader the caller gives.
#pragma once

#include <cstdint>

#include "pack_layout.h"
#include "reason.h"

// Reads exactly `count` bytes at `position` of the file into `buffer` and tells the file's size.
// Done with both written, or why not (a file shorter than the header probe, or than `count`, a
// position past 2^31 - 1, a read that comes up short: each is a failure).
typedef Reason (*ProbeReader)(void* context, uint32_t position, uint32_t count, uint8_t* buffer,
                              uint32_t* fileSize);

// Through reads of the whole file, where every picture can be measured against the file: a
// first picture (at 0, or where the leading offset word points) and a second one right after
// it, each read kDetectionRead bytes at its start. Returns 1 for a pack, else 0 (every failed
// read is a 0).
int RecognizePackThroughReads(ProbeReader read, void* context);

// From the head of the file, `head` (kPackHeadBytes readable bytes; no byte past them is read): small windows are searched and lengths mostly left untested; only when the second
// picture lies beyond the head is the file read there, through `farRead` (which may fail, for a
// caller that has only the head). Returns 1 for a pack, else 0.
int RecognizePackHead(const uint8_t* head, ProbeReader farRead, void* context);

// The bytes of the head RecognizePackHead reads at most (1822): up to the end of the last header
// test of the shifted scan at the far look limit, whose window's last test ends 4 bytes short of
// the window.
constexpr uint32_t kPackHeadBytes = kFarLookLimit + kDetectionShift + (kLaterWindow - kScanStep);
