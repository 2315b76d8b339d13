// The platform operations over the real Win32 API, with exactly the arguments the exports'
// contracts name.
#include <windows.h>

#include "platform.h"

namespace {

// WCHAR is a 16-bit wchar_t on Windows, the same code units as our WideChar.
const wchar_t* WindowsWide(const WideChar* path) { return reinterpret_cast<const wchar_t*>(path); }

// A non-null wide path wins and the narrow one is then not looked at. CreateFile fails with
// INVALID_HANDLE_VALUE, which is the same -1 as kInvalidFile, so the result passes to callers
// unchanged.
HANDLE CreateFileOf(const HostPath& path, DWORD access, DWORD share, DWORD disposition,
                    DWORD attributes) {
  if (path.wide != nullptr) {
    return CreateFileW(WindowsWide(path.wide), access, share, nullptr, disposition, attributes,
                       nullptr);
  }
  return CreateFileA(path.narrow, access, share, nullptr, disposition, attributes, nullptr);
}

}  // namespace

PlatformFile PlatformOpenRead(const HostPath& path, bool sequentialScan) {
  const DWORD attributes =
      FILE_ATTRIBUTE_NORMAL | (sequentialScan ? FILE_FLAG_SEQUENTIAL_SCAN : 0);
  // Sharing reads alone makes the open fail while another handle has the file open for writing.
  return CreateFileOf(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, attributes);
}

PlatformFile PlatformCreateWrite(const HostPath& path) {
  return CreateFileOf(path, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
}

bool PlatformFileSize(PlatformFile file, uint32_t* size) {
  // With no pointer for the high half, a file of 4 GiB + 10 bytes reports 10.
  const DWORD low = GetFileSize(file, nullptr);
  if (low == INVALID_FILE_SIZE) return false;
  *size = low;
  return true;
}

bool PlatformSeek(PlatformFile file, int32_t offset) {
  // The null high half makes the offset a signed 32-bit distance. Positions reached stop at
  // 0x7FFFFFFF, so none can equal the failure value 0xFFFFFFFF.
  return SetFilePointer(file, offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

bool PlatformRead(PlatformFile file, void* buffer, uint32_t count, uint32_t* got) {
  DWORD read = 0;
  // At the end of a file ReadFile succeeds with 0 bytes, so that is true with `*got` 0.
  if (ReadFile(file, buffer, count, &read, nullptr) != TRUE) return false;
  *got = read;
  return true;
}

bool PlatformWrite(PlatformFile file, const void* data, uint32_t count, uint32_t* put) {
  DWORD written = 0;
  if (WriteFile(file, data, count, &written, nullptr) != TRUE) return false;
  *put = written;
  return true;
}

void PlatformClose(PlatformFile file) { CloseHandle(file); }

bool PlatformIsFolder(const HostPath& path) {
  const DWORD attributes = path.wide != nullptr ? GetFileAttributesW(WindowsWide(path.wide))
                                                : GetFileAttributesA(path.narrow);
  // The failure value has every bit set, the directory bit included, so without the first test a
  // missing path would pass as a folder.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool PlatformIsLeadByte(uint8_t first) {
  // The file calls read ANSI paths in the ANSI code page, or the OEM one after SetFileApisToOEM.
  return IsDBCSLeadByteEx(AreFileApisANSI() ? CP_ACP : CP_OEMCP, first) != FALSE;
}

HLOCAL PlatformLocalAlloc(uint32_t size) { return LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, size); }

HLOCAL PlatformLocalReAlloc(HLOCAL block, uint32_t size) {
  // The block may move under a new handle, so callers must go on with the one returned.
  return LocalReAlloc(block, size, LMEM_MOVEABLE | LMEM_ZEROINIT);
}

void* PlatformLocalLock(HLOCAL block) { return LocalLock(block); }
void PlatformLocalUnlock(HLOCAL block) { LocalUnlock(block); }
void PlatformLocalFree(HLOCAL block) { LocalFree(block); }

void* PlatformFixedAlloc(uint32_t size) {
  // GMEM_FIXED makes the handle the address itself, so no lock is needed and the same pointer goes
  // to GlobalFree.
  return reinterpret_cast<void*>(GlobalAlloc(GMEM_FIXED, size));
}
void PlatformFixedFree(void* memory) { GlobalFree(reinterpret_cast<HGLOBAL>(memory)); }
