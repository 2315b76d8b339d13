// Reading the input files the tool itself looks at: opening one (a regular file only), and a few
// bytes of it (the head that IsSupported is shown, as a viewer shows it, and the first header
// bytes of a picture, to name its variant).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/status.h"

namespace kvr {

using Bytes = std::vector<uint8_t>;

// Opens the input `path` for reading: a regular file only, told without waiting on it, so that a
// named pipe, a terminal or a device is refused ("not a regular file"; "is a folder" for a
// folder) instead of hanging the run. `*fd` and `*fileSize` are written on success only; the
// caller closes `*fd`.
Status OpenInputFile(const std::string& path, int* fd, uint64_t* fileSize);

// Up to `count` bytes of `path` from `position` on (fewer at the end of the file), and the file's
// size. Fails as OpenInputFile does, and when the file cannot be read.
Status ReadBytesAt(const std::string& path, uint64_t position, size_t count, Bytes* bytes, uint64_t* fileSize);

// The size of the file `path`; fails when it cannot be had or `path` is a folder.
Status SizeOfFile(const std::string& path, uint64_t* fileSize);

}  // namespace kvr
