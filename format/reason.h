// Why a step stopped. The logic and the platform-facing helpers below an export say why in
// these words, and pass them on unchanged; only the edge turns them into numbers: each Susie
// export through one table (common/result_codes.h), libkvr into its error enum.
#pragma once

#include <cstdint>

enum class Reason : uint8_t {
  Done,          // nothing went wrong
  TooShort,      // a memory block too short for the export to look at
  NotAPicture,   // no KVR picture, or none that fits, where one must begin
  NothingListed, // a pack in which the walk listed nothing, or was cut short by a failure
  NoSuchEntry,   // no listed entry is the one asked for
  BadName,       // an entry name that is not of the listed form
  BadArgument,   // an argument outside a function's contract
  ReadFailed,    // a file could not be opened, sized, positioned or read whole
  WriteFailed,   // an output file could not be created or written whole, or its path formed
  NoMemory,      // a block could not be had
  LockFailed,    // a block could not be locked
  Cancelled,     // the host's progress callback asked to stop
};
