// Reasons by name in test messages ("have ReadFailed, want Done").
#pragma once

#include <ostream>

#include "reason.h"

inline void PrintTo(Reason reason, std::ostream* out) {
  static const char* const kNames[] = {"Done",       "TooShort",    "NotAPicture", "NothingListed",
                                       "NoSuchEntry", "BadName",    "BadArgument", "ReadFailed",
                                       "WriteFailed", "NoMemory",   "LockFailed",  "Cancelled"};
  *out << kNames[static_cast<unsigned>(reason)];
}
