// What the page needs of each module beside the plug-in's exports: the host's records as this
// build lays them out, and a way to keep the platform layer's record of calls from growing.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform_testing.h"
#include "plugin_abi.h"

namespace {

struct LayoutEntry {
  const char* name;
  int32_t value;
};

const LayoutEntry kLayout[] = {
    {"pointer", sizeof(void*)},
    {"fileInfo.size", sizeof(fileInfo)},
    {"fileInfo.position", offsetof(fileInfo, position)},
    {"fileInfo.compsize", offsetof(fileInfo, compsize)},
    {"fileInfo.filesize", offsetof(fileInfo, filesize)},
    {"fileInfo.filename", offsetof(fileInfo, filename)},
    {"PictureInfo.size", sizeof(PictureInfo)},
    {"PictureInfo.width", offsetof(PictureInfo, width)},
    {"PictureInfo.height", offsetof(PictureInfo, height)},
    {"PictureInfo.colorDepth", offsetof(PictureInfo, colorDepth)},
    {"BitmapInfoHeader.size", sizeof(BitmapInfoHeader)},
    {"BitmapInfoHeader.biWidth", offsetof(BitmapInfoHeader, biWidth)},
    {"BitmapInfoHeader.biHeight", offsetof(BitmapInfoHeader, biHeight)},
    {"BitmapInfoHeader.biBitCount", offsetof(BitmapInfoHeader, biBitCount)},
    {"RgbQuad.size", sizeof(RgbQuad)},
};

}  // namespace

// The page reads the records with a table of offsets of its own; at start-up it asks each
// module for every entry of that table, so that a change of layout stops the page with a clear
// message instead of decoding garbage.
// The size or offset called `name` ("fileInfo.position", ...), or -1 for a name not known here.
extern "C" int32_t KvrRecordLayout(const char* name) {
  for (const LayoutEntry& entry : kLayout) {
    if (std::strcmp(entry.name, name) == 0) return entry.value;
  }
  return -1;
}


// The names the page's worker calls the block operations by, and the counts it reads. The
// modules link the test-only build of the portable layer for those counts.
extern "C" {
void* PlatformHostLock(HLOCAL block) { return HostBlockLock(block); }
void PlatformHostUnlock(HLOCAL block) { HostBlockUnlock(block); }
uint32_t PlatformHostSize(HLOCAL block) { return HostBlockSize(block); }
void PlatformHostFree(HLOCAL block) { HostBlockFree(block); }
int PlatformHostLiveBlocks() { return PortableLiveLocalBlocks() + PortableLiveFixedBlocks(); }
int PlatformHostOpenFiles() { return PortableOpenFiles(); }
}
