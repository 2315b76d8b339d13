// Everything that crosses the boundary between a host and a plug-in: the integer types, the
// calling convention, the result codes, the flag word, the progress callback and the records the
// host hands us by address. Kept in one header so that the widths live in one place.
#pragma once

#include <cstddef>
#include <cstdint>

// The host calls every export, and we call its progress callback, with the system calling
// convention of 32-bit Windows: arguments on the stack, removed by the callee.
#if defined(_WIN32) && !defined(_WIN64)
#define PLUGIN_CALL __stdcall
#else
#define PLUGIN_CALL
#endif

// On Windows the .def file decides what is exported; natively the shared libraries hide
// everything but the exports.
#if defined(_WIN32)
#define PLUGIN_EXPORT
#else
#define PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

// A local memory block handle, as the host sees it. Same type as the Windows typedef, so the
// two declarations may meet in one translation unit.
typedef void* HLOCAL;

// The result of every working export.
enum ResultCode : int32_t {
  Ok = 0,
  Cancelled = 1,
  NoImage = 3,
  OutOfMemory = 4,
  LockFailed = 5,
  FileError = 6,
  BadArgument = 8,
  NotImplemented = -1,
};

// The flag word. Only zero against nonzero counts in a kind field.
constexpr uint32_t InputKindMask = 0x0007;   // 0: file input, else memory input
constexpr uint32_t IgnoreCaseBit = 0x0080;   // entry names compared without regard to case
constexpr uint32_t OutputKindMask = 0x0700;  // 0: file output, else memory output

inline bool IsMemoryInput(uint32_t flag) { return (flag & InputKindMask) != 0; }
inline bool IsMemoryOutput(uint32_t flag) { return (flag & OutputKindMask) != 0; }

// IsSupported's dw carries either the host's file handle or the address of the head of the
// file: a value with no bit above bit 15 set is a handle.
inline bool IsHandleArgument(uintptr_t dw) { return (dw >> 16) == 0; }

// The interface comes in two widths, and every type below follows the pointer width of the
// build: on 32-bit Windows the records and arguments of the original 32-bit interface; on every
// 64-bit build (the .sph DLLs and the native libraries alike) the 64-bit convention, where `len`
// and `lData` are as wide as a pointer and the records grow to match. `flag`, indexes, buffer
// sizes, the callback's counts and every result stay 32-bit.
#if UINTPTR_MAX > 0xFFFFFFFFu
#define PLUGIN_LAYOUT_64 1
#else
#define PLUGIN_LAYOUT_64 0
#endif

// `len` of the exports and `lData` of the exports and the callback: the interface's LONG_PTR.
typedef intptr_t LongPtr;
// The pointer-sized unsigned fields of the records (ULONG_PTR).
typedef uintptr_t ULongPtr;

// The wide-character exports take UTF-16 strings: WCHAR on Windows.
typedef char16_t WideChar;

// The host's progress callback: nNum of nDenom steps done; a nonzero answer asks us to stop.
typedef int32_t(PLUGIN_CALL* ProgressCallback)(int32_t nNum, int32_t nDenom, LongPtr lData);

#pragma pack(push, 1)

// What GetPictureInfo fills. No gaps before the handle: in 32-bit builds it sits at 22, making
// 26 bytes; in 64-bit builds two zero bytes lead to an 8-byte handle at 24, making 32. We only
// ever write 0 into the handle.
struct PictureInfo {
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
  uint16_t x_density;
  uint16_t y_density;
  int16_t colorDepth;
#if PLUGIN_LAYOUT_64
  uint16_t padding;  // zero
#endif
  ULongPtr hInfo;
};
static_assert(offsetof(PictureInfo, width) == 8, "PictureInfo layout");
static_assert(offsetof(PictureInfo, height) == 12, "PictureInfo layout");
static_assert(offsetof(PictureInfo, x_density) == 16, "PictureInfo layout");
static_assert(offsetof(PictureInfo, y_density) == 18, "PictureInfo layout");
static_assert(offsetof(PictureInfo, colorDepth) == 20, "PictureInfo layout");
#if PLUGIN_LAYOUT_64
static_assert(sizeof(PictureInfo) == 32, "64-bit PictureInfo is 32 bytes");
static_assert(offsetof(PictureInfo, hInfo) == 24, "64-bit PictureInfo handle at 24");
#else
static_assert(sizeof(PictureInfo) == 26, "PictureInfo is 26 bytes");
static_assert(offsetof(PictureInfo, hInfo) == 22, "PictureInfo handle at 22");
#endif

// One entry of an archive listing, no gaps, with `path` and `filename` in the characters of the
// export that hands it out: `fileInfo` for the ANSI exports, `fileInfoW` (UTF-16) for the wide
// ones. 64-bit builds widen the four numbers to 8 bytes and end the record with 4 zero bytes.
template <typename Char>
struct FileInfoOf {
  char method[8];
  ULongPtr position;
  ULongPtr compsize;
  ULongPtr filesize;
  LongPtr timestamp;
  Char path[200];
  Char filename[200];
  uint32_t crc;
#if PLUGIN_LAYOUT_64
  uint32_t padding;  // zero
#endif
};
typedef FileInfoOf<char> fileInfo;
typedef FileInfoOf<WideChar> fileInfoW;

#if PLUGIN_LAYOUT_64
static_assert(sizeof(fileInfo) == 448, "64-bit fileInfo is 448 bytes");
static_assert(offsetof(fileInfo, position) == 8, "fileInfo layout");
static_assert(offsetof(fileInfo, compsize) == 16, "fileInfo layout");
static_assert(offsetof(fileInfo, filesize) == 24, "fileInfo layout");
static_assert(offsetof(fileInfo, timestamp) == 32, "fileInfo layout");
static_assert(offsetof(fileInfo, path) == 40, "fileInfo layout");
static_assert(offsetof(fileInfo, filename) == 240, "64-bit fileInfo filename at 240");
static_assert(offsetof(fileInfo, crc) == 440, "64-bit fileInfo crc at 440");
static_assert(sizeof(fileInfoW) == 848, "64-bit fileInfoW is 848 bytes");
static_assert(offsetof(fileInfoW, filename) == 440, "64-bit fileInfoW filename at 440");
static_assert(offsetof(fileInfoW, crc) == 840, "64-bit fileInfoW crc at 840");
#else
static_assert(sizeof(fileInfo) == 428, "fileInfo is 428 bytes");
static_assert(offsetof(fileInfo, position) == 8, "fileInfo layout");
static_assert(offsetof(fileInfo, compsize) == 12, "fileInfo layout");
static_assert(offsetof(fileInfo, filesize) == 16, "fileInfo layout");
static_assert(offsetof(fileInfo, timestamp) == 20, "fileInfo layout");
static_assert(offsetof(fileInfo, path) == 24, "fileInfo layout");
static_assert(offsetof(fileInfo, filename) == 224, "fileInfo filename at 224");
static_assert(offsetof(fileInfo, crc) == 424, "fileInfo crc at 424");
static_assert(sizeof(fileInfoW) == 828, "fileInfoW is 828 bytes");
static_assert(offsetof(fileInfoW, filename) == 424, "fileInfoW filename at 424");
static_assert(offsetof(fileInfoW, crc) == 824, "fileInfoW crc at 824");
#endif

// The Windows BITMAPINFOHEADER, under our own name so that it can sit beside <windows.h>.
struct BitmapInfoHeader {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
static_assert(sizeof(BitmapInfoHeader) == 40, "BITMAPINFOHEADER is 40 bytes");
static_assert(offsetof(BitmapInfoHeader, biBitCount) == 14, "BITMAPINFOHEADER layout");
static_assert(offsetof(BitmapInfoHeader, biSizeImage) == 20, "BITMAPINFOHEADER layout");
static_assert(offsetof(BitmapInfoHeader, biClrUsed) == 32, "BITMAPINFOHEADER layout");

// The Windows RGBQUAD: one palette slot.
struct RgbQuad {
  uint8_t rgbBlue;
  uint8_t rgbGreen;
  uint8_t rgbRed;
  uint8_t rgbReserved;
};
static_assert(sizeof(RgbQuad) == 4, "RGBQUAD is 4 bytes");

#pragma pack(pop)
