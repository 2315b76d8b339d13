// Tobek's exports: the archive plug-in ("00AM") for KVR packs. Each export has an ANSI form and
// a wide (UTF-16) form; the two differ only in the width of their strings and of the records
// they hand out.
#pragma once

#include <cstdint>

#include "plugin_abi.h"

extern "C" {

// Copies information string `index` (0 to 3) into `text`; returns the number of characters
// copied.
PLUGIN_EXPORT int32_t PLUGIN_CALL GetPluginInfo(int32_t index, char* text, int32_t textSize);
PLUGIN_EXPORT int32_t PLUGIN_CALL GetPluginInfoW(int32_t index, WideChar* text, int32_t textSize);

// 1 when the file looks like a KVR pack, judged through the host's handle (`dw` at most 0xFFFF)
// or from the head of the file at address `dw` (read no further than its first 1822 bytes).
// The host's handle is never closed.
PLUGIN_EXPORT int32_t PLUGIN_CALL IsSupported(const char* name, uintptr_t dw);
PLUGIN_EXPORT int32_t PLUGIN_CALL IsSupportedW(const WideChar* name, uintptr_t dw);

// Lists the pack as one record per image, 000.KVR, 001.KVR, ..., in a block of
// sizeof(record) * n + 1 bytes handed over unlocked through `outList` on 0; `outList` is null on
// any other result.
PLUGIN_EXPORT int32_t PLUGIN_CALL GetArchiveInfo(const char* buf, LongPtr len, uint32_t flag,
                                                 HLOCAL* outList);
PLUGIN_EXPORT int32_t PLUGIN_CALL GetArchiveInfoW(const WideChar* buf, LongPtr len, uint32_t flag,
                                                  HLOCAL* outList);

// The record of the entry named `entryName`, as GetArchiveInfo lists it. `entryInfo` is cleared
// first and holds the record on 0, zeros on any other result.
PLUGIN_EXPORT int32_t PLUGIN_CALL GetFileInfo(const char* buf, LongPtr len, const char* entryName,
                                              uint32_t flag, fileInfo* entryInfo);
PLUGIN_EXPORT int32_t PLUGIN_CALL GetFileInfoW(const WideChar* buf, LongPtr len,
                                               const WideChar* entryName, uint32_t flag,
                                               fileInfoW* entryInfo);

// Copies the entry that begins at `len` of the pack file `src` (or at the start of the memory
// block `src` of `len` bytes) to the file `dest`, into the folder `dest` under the entry's listed
// name, or into a block handed over through the HLOCAL variable at `dest`. Nothing the host can
// see is written unless the result is 0.
PLUGIN_EXPORT int32_t PLUGIN_CALL GetFile(const char* src, LongPtr len, char* dest, uint32_t flag,
                                          ProgressCallback progress, LongPtr lData);
PLUGIN_EXPORT int32_t PLUGIN_CALL GetFileW(const WideChar* src, LongPtr len, WideChar* dest,
                                           uint32_t flag, ProgressCallback progress, LongPtr lData);
}
