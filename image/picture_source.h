// Finding a picture's header in the input, shared by GetPictureInfo and GetPicture so that both
// report the same geometry for the same input.
#pragma once

#include <cstdint>

#include "kvr_picture.h"
#include "platform.h"
#include "reason.h"

// Memory input: the picture starts at `buf`, which holds `length` bytes. Done, TooShort or
// NotAPicture.
Reason RecognizeMemoryPicture(const uint8_t* buf, uint32_t length, ImageHeaderInfo* info);

// File input: opens `name`, reads the header at `offset` and recognizes it against the whole
// file size. On Done the file is left open in `*file`, positioned after the 16 header bytes; on
// any other result it is closed. ReadFailed or NotAPicture.
Reason OpenFilePicture(const HostPath& name, int32_t offset, PlatformFile* file,
                       ImageHeaderInfo* info);
