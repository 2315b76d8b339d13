// The four information strings a plug-in hands out through GetPluginInfo, and the copy rule.
#pragma once

#include <cstdint>

#include "plugin_abi.h"

struct PluginInfoTable {
  const char* entries[4];  // interface code, description, file pattern, file type name (ASCII)
};

// Copies entry `index` of `table` into the host's buffer `text` of `textSize` characters: the
// string with its terminating zero when it fits, else its first `textSize` characters with no
// terminator. Returns the number of characters copied; 0 for an index outside 0..3 or a
// `textSize` of 0 or less (a negative size would otherwise become a negative count). Characters
// beyond the count are never touched. The wide form copies the same ASCII strings as UTF-16 and
// counts wide characters.
int32_t CopyPluginInfo(const PluginInfoTable& table, int32_t index, char* text, int32_t textSize);
int32_t CopyPluginInfo(const PluginInfoTable& table, int32_t index, WideChar* text, int32_t textSize);
