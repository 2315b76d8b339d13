// Meran's exports: the image plug-in ("00IN"). Each export has an ANSI form and a wide (UTF-16)
// form; the two differ only in the width of their strings.
#pragma once

#include <cstdint>

#include "plugin_abi.h"

extern "C" {

PLUGIN_EXPORT int32_t PLUGIN_CALL GetPluginInfo(int32_t index, char* text, int32_t textSize);
PLUGIN_EXPORT int32_t PLUGIN_CALL GetPluginInfoW(int32_t index, WideChar* text, int32_t textSize);

// 1 when the file (the host's handle, or the head of the file) starts with a KVR image we decode.
PLUGIN_EXPORT int32_t PLUGIN_CALL IsSupported(const char* name, uintptr_t dw);
PLUGIN_EXPORT int32_t PLUGIN_CALL IsSupportedW(const WideChar* name, uintptr_t dw);

// Width, height and depth of the picture, without decoding it. `info` is written only on 0.
PLUGIN_EXPORT int32_t PLUGIN_CALL GetPictureInfo(const char* buf, LongPtr len, uint32_t flag,
                                                 PictureInfo* info);
PLUGIN_EXPORT int32_t PLUGIN_CALL GetPictureInfoW(const WideChar* buf, LongPtr len, uint32_t flag,
                                                  PictureInfo* info);

// Decodes the picture into a bitmap info block and a pixel block, handed over unlocked through
// `outInfo` and `outBits` on 0 only.
PLUGIN_EXPORT int32_t PLUGIN_CALL GetPicture(const char* buf, LongPtr len, uint32_t flag,
                                             HLOCAL* outInfo, HLOCAL* outBits,
                                             ProgressCallback progress, LongPtr lData);
PLUGIN_EXPORT int32_t PLUGIN_CALL GetPictureW(const WideChar* buf, LongPtr len, uint32_t flag,
                                              HLOCAL* outInfo, HLOCAL* outBits,
                                              ProgressCallback progress, LongPtr lData);

// No previews: -1 whatever it is given.
PLUGIN_EXPORT int32_t PLUGIN_CALL GetPreview(const char* buf, LongPtr len, uint32_t flag,
                                             HLOCAL* outInfo, HLOCAL* outBits,
                                             ProgressCallback progress, LongPtr lData);
PLUGIN_EXPORT int32_t PLUGIN_CALL GetPreviewW(const WideChar* buf, LongPtr len, uint32_t flag,
                                              HLOCAL* outInfo, HLOCAL* outBits,
                                              ProgressCallback progress, LongPtr lData);
}
