// Reading exact blocks of a file, and walking a pack held in a file: the one place where Tobek's
// pack logic meets the platform's files.
#pragma once

#include <cstdint>

#include "pack_detection.h"
#include "pack_scan.h"
#include "platform.h"

// Reads exactly `count` bytes at `offset` from the beginning of the open `file` into `buffer`.
// The checks run in this order: a zero `count` or a null `buffer` gives BadArgument before the
// file is touched; a size that cannot be had, or a file shorter than 16 bytes, gives ReadFailed;
// so does a failed positioning (every negative `offset` fails there); so does a file whose whole
// size is less than `count` (the bytes after `offset` are not counted here: a read past the end
// comes up short below); so does a read that fails or delivers fewer than `count` bytes.
// On Done, `*bytesRead` (count) and `*fileSize` receive their values where they are given (each
// may be null); on any other result neither is written. The handle stays open on every path.
Reason ReadBlockAt(PlatformFile file, int32_t offset, uint32_t count, void* buffer,
                   uint32_t* bytesRead, uint32_t* fileSize);

// ReadBlockAt on the file named `fileName`, which is opened for reading here and closed again
// before returning. BadArgument before anything is opened; ReadFailed when it cannot be opened.
Reason ReadFileBlockAt(const HostPath& fileName, int32_t offset, uint32_t count, void* buffer,
                       uint32_t* bytesRead, uint32_t* fileSize);

// The probe's readers (pack_detection.h) over ReadBlockAt: `context` is the PlatformFile of an
// open file, or the HostPath of one to open for each read. A position of 2^31 or more becomes a
// negative offset, which the positioning refuses.
Reason ReadProbeThroughHandle(void* context, uint32_t position, uint32_t count, uint8_t* buffer,
                              uint32_t* fileSize);
Reason ReadProbeByName(void* context, uint32_t position, uint32_t count, uint8_t* buffer,
                       uint32_t* fileSize);

// WalkPack over the pack in the open `file` of `fileSize` bytes, starting at `start`, each window
// read with ReadBlockAt. The file stays open; its owner closes it.
Reason WalkFilePack(PlatformFile file, uint32_t fileSize, uint32_t start, PackAction action,
                    void* actionContext);

// Opens the pack file `name` for reading and asks its size. Done with both written, or
// ReadFailed with nothing left open.
Reason OpenPackFile(const HostPath& name, PlatformFile* file, uint32_t* fileSize);
