#include "plugin_info.h"

#include <cstring>

int32_t CopyPluginInfo(const PluginInfoTable& table, int32_t index, char* text, int32_t textSize) {
  if (index < 0 || index > 3) return 0;
  if (textSize <= 0 || text == nullptr) return 0;
  const char* entry = table.entries[index];
  int32_t n = static_cast<int32_t>(std::strlen(entry)) + 1;
  if (n >= textSize) n = textSize;
  std::memcpy(text, entry, static_cast<size_t>(n));
  return n;
}
