// The platform operations the exports use: files and memory blocks. Two implementations: the real
// Win32 calls in the DLLs, and a portable one on POSIX for native builds and tests.
//
// Each operation reports what its callers rely on and no more; whether a short read counts as a
// failure, for instance, is the caller's decision.
#pragma once

#include <cstdint>

#include "host_path.h"
#include "plugin_abi.h"

// An open file. On Windows a HANDLE; in the portable layer a small number (at most 0xFFFF), so
// that IsSupported's handle-or-address rule holds there too.
typedef void* PlatformFile;
const PlatformFile kInvalidFile = reinterpret_cast<PlatformFile>(static_cast<intptr_t>(-1));

// Paths come in the host's two forms; each is opened with the system's call for that form, so
// a wide name reaches files whose names the ANSI code page cannot spell.

// Opens an existing file for reading that others may read meanwhile; `sequentialScan` adds the
// hint that it will be read front to back. kInvalidFile when it cannot be opened.
PlatformFile PlatformOpenRead(const HostPath& path, bool sequentialScan);

// Creates a file for writing, or truncates an existing one, shared with nobody. kInvalidFile on
// failure.
PlatformFile PlatformCreateWrite(const HostPath& path);

// The file's size in bytes (low 32 bits). False when the size cannot be had.
bool PlatformFileSize(PlatformFile file, uint32_t* size);

// Moves the position to `offset` bytes from the start of the file. False on failure; a negative
// offset fails.
bool PlatformSeek(PlatformFile file, int32_t offset);

// Reads up to `count` bytes at the current position. True when the call itself succeeded;
// `*got` then holds the number of bytes read, which may be fewer than asked.
bool PlatformRead(PlatformFile file, void* buffer, uint32_t count, uint32_t* got);

// Writes `count` bytes at the current position. True when the call itself succeeded; `*put`
// then holds the number of bytes written.
bool PlatformWrite(PlatformFile file, const void* data, uint32_t count, uint32_t* put);

// Closes a file that we opened. Never applied to a handle of the host's.
void PlatformClose(PlatformFile file);

// True when `path` names an existing folder.
bool PlatformIsFolder(const HostPath& path);

// True when `first` begins a two-byte character in the code page the system reads ANSI paths in
// (Shift JIS and the other double-byte code pages); its next byte, whatever its value, belongs to
// that character. Never true for UTF-8, where every byte below 0x80 is a character of its own.
bool PlatformIsLeadByte(uint8_t first);

// Moveable, zero-filled local blocks, the kind handed to the host.
HLOCAL PlatformLocalAlloc(uint32_t size);                // null on failure
HLOCAL PlatformLocalReAlloc(HLOCAL block, uint32_t size);  // new bytes zero; null on failure,
                                                           // the old block then unchanged
void* PlatformLocalLock(HLOCAL block);                   // null on failure
void PlatformLocalUnlock(HLOCAL block);
void PlatformLocalFree(HLOCAL block);

// A fixed private block, usable at once, contents undefined. Never handed to the host.
void* PlatformFixedAlloc(uint32_t size);  // null on failure
void PlatformFixedFree(void* memory);
