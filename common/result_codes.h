// The one place where a reason becomes a Susie result code. The exports of the two plug-ins
// answer some causes differently, as each interface's conformance asks: Meran calls a block it
// cannot lock out of memory where Tobek's GetFile names the failed lock, and GetFile calls a
// position that holds no entry a file error where the other exports find no image there.
#pragma once

#include <cstdint>

#include "plugin_abi.h"
#include "reason.h"

// Which exports answer: one column of the table each.
enum class Answering : uint8_t {
  MeranPicture,  // GetPictureInfo, GetPicture
  TobekListing,  // GetArchiveInfo, GetFileInfo
  TobekFile,     // GetFile
};

// The result code `answering` gives for `reason`.
int32_t ResultFor(Answering answering, Reason reason);
