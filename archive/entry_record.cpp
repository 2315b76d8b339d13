#include "entry_record.h"

#include <cstring>

#include "entry_name.h"

namespace {

const char kMethodTag[] = "Tobek";

template <typename Record>
void BuildRecord(const PackEntry& entry, uint32_t index, Record* record) {
  Record built;
  std::memset(&built, 0, sizeof built);
  std::memcpy(built.method, kMethodTag, sizeof kMethodTag);
  built.position = entry.position;
  built.compsize = entry.length;  // entries are stored as they are
  built.filesize = entry.length;
  char name[kEntryNameCapacity];
  const uint32_t length = FormatEntryName(index, name);
  // The name is ASCII, the same characters in either width; the units after it stay zero.
  for (uint32_t i = 0; i < length; ++i) built.filename[i] = static_cast<unsigned char>(name[i]);
  std::memcpy(record, &built, sizeof built);
}

}  // namespace

void BuildEntryRecord(const PackEntry& entry, uint32_t index, fileInfo* record) {
  BuildRecord(entry, index, record);
}

void BuildEntryRecord(const PackEntry& entry, uint32_t index, fileInfoW* record) {
  BuildRecord(entry, index, record);
}
