// Output files written whole or not at all. The bytes go to a temporary file beside the
// destination, which Commit moves into place: a failure, or a run that is stopped, never leaves a
// half-written picture under the destination's name, nor the temporary file (temporary_files.h),
// and an existing file is replaced only when the user asked for it (--force).
#pragma once

#include <cstdio>
#include <string>

#include "core/status.h"

namespace kvr {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Starts writing `path`. Fails at once when `path` exists and `replace` is false, so that no
  // work is spent on an output that would be refused. A file replaced keeps its permission bits.
  Status Open(const std::string& path, bool replace);

  // Where the bytes go until Commit.
  FILE* stream() const { return stream_; }

  // Appends `size` bytes to the stream. A failed write abandons the file: nothing is left behind,
  // and Commit fails.
  Status Write(const void* data, size_t size);

  // Flushes, closes and moves the file into place; without `replace` an existing destination is
  // never replaced, even one that appeared meanwhile. On failure nothing is left behind.
  Status Commit();

 private:
  // Closes and removes the temporary file, if any.
  void Discard();
  // Discard, then `status`.
  Status Abandon(Status status);
  // Moves the temporary file to the destination, replacing what is there.
  Status RenameIntoPlace();
  std::string path_;
  std::string temporary_;
  FILE* stream_ = nullptr;
  bool replace_ = false;
};

// Writes `size` bytes to `path` as an OutputFile does.
Status WriteWholeFile(const std::string& path, const void* data, size_t size, bool replace);

// Creates the folder `path` and every missing folder above it.
Status MakeFolders(const std::string& path);

}  // namespace kvr
