// What the page's worker needs of the module beside libkvr's functions: the records of kvr.h as
// this build lays them out, and the numbers of kvr.h it passes and reads. The worker has a table
// of its own and asks for every entry of it at start-up, so that a change stops the page with a
// clear message instead of reading garbage.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kvr.h"

namespace {

struct LayoutEntry {
  const char* name;
  int32_t value;
};

#define KVR_FIELD(record, field) {#record "." #field, static_cast<int32_t>(offsetof(record, field))}
#define KVR_SIZE(record) {#record ".size", static_cast<int32_t>(sizeof(record))}
#define KVR_NUMBER(name) {#name, static_cast<int32_t>(name)}

const LayoutEntry kLayout[] = {
    {"pointer", static_cast<int32_t>(sizeof(void*))},
    KVR_SIZE(kvr_picture_info),
    KVR_FIELD(kvr_picture_info, variant),
    KVR_FIELD(kvr_picture_info, width),
    KVR_FIELD(kvr_picture_info, height),
    KVR_FIELD(kvr_picture_info, depth),
    KVR_FIELD(kvr_picture_info, length),
    KVR_SIZE(kvr_probe_result),
    KVR_FIELD(kvr_probe_result, kind),
    KVR_FIELD(kvr_probe_result, picture),
    KVR_FIELD(kvr_probe_result, trailing),
    KVR_FIELD(kvr_probe_result, missing),
    KVR_SIZE(kvr_entry),
    KVR_FIELD(kvr_entry, name),
    KVR_FIELD(kvr_entry, position),
    KVR_FIELD(kvr_entry, picture),
    KVR_SIZE(kvr_cut),
    KVR_FIELD(kvr_cut, found),
    KVR_FIELD(kvr_cut, position),
    KVR_FIELD(kvr_cut, needs),
    KVR_FIELD(kvr_cut, remains),
    KVR_SIZE(kvr_palette),
    KVR_FIELD(kvr_palette, count),
    KVR_FIELD(kvr_palette, rgb),
    KVR_NUMBER(KVR_OK),
    KVR_NUMBER(KVR_KIND_NEITHER),
    KVR_NUMBER(KVR_KIND_PICTURE),
    KVR_NUMBER(KVR_KIND_PACK),
    KVR_NUMBER(KVR_FORMAT_RGBA8),
    KVR_NUMBER(KVR_FORMAT_INDEX8),
};

}  // namespace

// The size, offset or number called `name` ("kvr_entry.position", "KVR_FORMAT_RGBA8", ...), or
// -1 for a name not known here.
extern "C" int32_t KvrRecordLayout(const char* name) {
  for (const LayoutEntry& entry : kLayout) {
    if (std::strcmp(entry.name, name) == 0) return entry.value;
  }
  return -1;
}
