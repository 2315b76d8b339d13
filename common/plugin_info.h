// The four information strings a plug-in hands out through GetPluginInfo, and the copy rule.
#pragma once

#include <cstdint>

struct PluginInfoTable {
  const char* entries[4];  // interface code, description, file pattern, file type name
};

// Copies entry `index` of `table` into the host's buffer `text` of `textSize` bytes: the string
// with its terminating zero when it fits, else its first `textSize` bytes with no terminator.
// Returns the number of bytes copied; 0 for an index outside 0..3 or a `textSize` of 0 or less
// (a negative size would otherwise become a negative count). Bytes beyond the count are never
// touched.
int32_t CopyPluginInfo(const PluginInfoTable& table, int32_t index, char* text, int32_t textSize);
