/*
 * Copies a table entry through one template for both character widths, so the checks and the count
 * stay the same.
 */
#include "plugin_info.h"

#include <cstring>

namespace {

template <typename Char>
int32_t CopyEntry(const PluginInfoTable& table, int32_t index, Char* text, int32_t textSize) {
  if (index < 0 || index > 3) return 0;
  if (textSize <= 0 || text == nullptr) return 0;
  const char* entry = table.entries[index];
  int32_t n = static_cast<int32_t>(std::strlen(entry)) + 1;
  // With its zero, "abc" gives 4; a textSize of 3 leaves the letters alone.
  if (n >= textSize) n = textSize;
  // Without the unsigned step, a byte from 0x80 up would sign-extend into UTF-16 where char is
  // signed.
  for (int32_t i = 0; i < n; ++i) text[i] = static_cast<Char>(static_cast<unsigned char>(entry[i]));
  return n;
}

}  // namespace

int32_t CopyPluginInfo(const PluginInfoTable& table, int32_t index, char* text, int32_t textSize) {
  return CopyEntry(table, index, text, textSize);
}

int32_t CopyPluginInfo(const PluginInfoTable& table, int32_t index, WideChar* text, int32_t textSize) {
  return CopyEntry(table, index, text, textSize);
}
