// IsSupported: does a file look like a KVR pack? The probe itself is logic (pack_detection.h);
// here it is handed the host's handle, or the head and the file's name for the far look.
#include "block_read.h"
#include "pack_detection.h"
#include "platform.h"
#include "tobek_exports.h"

namespace {

int32_t IsPack(const HostPath& name, uintptr_t dw) {
  if (IsHandleArgument(dw)) {
    // The reads move the host's file position and leave it where the last one did.
    PlatformFile file = reinterpret_cast<PlatformFile>(dw);
    return RecognizePackThroughReads(ReadProbeThroughHandle, &file);
  }
  HostPath path = name;
  return RecognizePackHead(reinterpret_cast<const uint8_t*>(dw), ReadProbeByName, &path);
}

}  // namespace

extern "C" int32_t PLUGIN_CALL IsSupported(const char* name, uintptr_t dw) {
  return IsPack(NarrowPath(name), dw);
}

extern "C" int32_t PLUGIN_CALL IsSupportedW(const WideChar* name, uintptr_t dw) {
  return IsPack(WidePath(name), dw);
}
