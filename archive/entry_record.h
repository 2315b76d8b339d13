// The record a host reads for one entry of a listing: fileInfo for the ANSI exports, fileInfoW
// for the wide ones.
#pragma once

#include <cstdint>

#include "pack_scan.h"
#include "plugin_abi.h"

// The record of entry `index`: method "Tobek", the entry's position, its length as both stored
// and unpacked size, its name; every other byte zero. Every byte of `*record` is written.
void BuildEntryRecord(const PackEntry& entry, uint32_t index, fileInfo* record);
void BuildEntryRecord(const PackEntry& entry, uint32_t index, fileInfoW* record);
