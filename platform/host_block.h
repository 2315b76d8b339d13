// The block operations a native host needs for the blocks a plug-in hands it, as a Windows host
// calls LocalLock, LocalUnlock, LocalSize and LocalFree on them. The native shared libraries
// export them beside the plug-in's exports; each library's blocks go back to its own.
#pragma once

#include <cstdint>

#include "plugin_abi.h"

extern "C" {
PLUGIN_EXPORT void* HostBlockLock(HLOCAL block);
PLUGIN_EXPORT void HostBlockUnlock(HLOCAL block);
PLUGIN_EXPORT uint32_t HostBlockSize(HLOCAL block);
PLUGIN_EXPORT void HostBlockFree(HLOCAL block);
}
