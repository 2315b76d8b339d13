// A file or folder name as the host passed it. The ANSI exports hand us bytes (the system's
// code page on Windows, UTF-8 natively), the wide exports UTF-16; every behaviour is written
// once over this one form, and only the platform layer tells the two apart, when it opens.
#pragma once

#include "plugin_abi.h"

struct HostPath {
  const char* narrow;    // from an ANSI export, else null
  const WideChar* wide;  // from a wide export, else null
};

inline HostPath NarrowPath(const char* path) { return HostPath{path, nullptr}; }
inline HostPath WidePath(const WideChar* path) { return HostPath{nullptr, path}; }
