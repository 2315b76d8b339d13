// Entries of a pack as a host sees them: the name formed from the entry's index, the check and
// parse of a name the host hands back (in either character width), and the length of a list of
// records.
//
// Pure logic: no platform, no allocation.
#pragma once

#include <cstdint>

#include "reason.h"

// Room for the longest name: ten digits, ".KVR" and the terminating zero.
constexpr uint32_t kEntryNameCapacity = 16;

// Writes the entry name of `index` to `name`: the decimal index with at least three digits
// (leading zeros added), then ".KVR", zero-terminated: 000.KVR, 001.KVR, ... 999.KVR, 1000.KVR.
// Returns the name's length without the terminator.
uint32_t FormatEntryName(uint32_t index, char (&name)[kEntryNameCapacity]);

// The index a host's entry name asks for, by one of two rules.
// - A name whose first four characters are decimal digits is read as a listed name of four or
//   more digits (1000.KVR on): all its leading digits, the first not 0, then ".KVR". Its value is
//   the index; a value beyond any 32-bit index is reported as it is (no entry has it) and never
//   wraps.
// - Any other name is of the listed form when it has at least 7 characters and its 4th to 7th
//   are ".KVR"; the index is then read from the start like a C integer: white space skipped, an
//   optional sign, then decimal digits (0 when there are none); the "." stops it, so it lies
//   between -99 and 999.
// Under both rules the letters of ".KVR" are compared without regard to case when `ignoreCase`,
// and nothing after the suffix is looked at.
// Returns Done and writes `*index`, or BadName, writing nothing, for a name of another form.
// The wide form reads UTF-16 names by the same rules: only ASCII digits, signs, white space and
// letters count as such.
Reason ParseEntryName(const char* entryName, bool ignoreCase, int64_t* index);
Reason ParseEntryName(const char16_t* entryName, bool ignoreCase, int64_t* index);

// The length of a list block holding `count` records of `recordSize` bytes and the zero byte
// that ends the list. False, writing nothing, when that length does not fit in 32 bits: with
// 8-byte images a file well under 4 GiB holds enough entries for the product to wrap.
bool ListBlockLength(uint32_t count, uint32_t recordSize, uint32_t* length);
