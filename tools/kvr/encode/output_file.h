// Writing an output file so that it appears whole or not at all: the bytes go to a temporary
// file beside it, which takes the output's name only when everything has been written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/status.h"

namespace encoder {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the temporary file unless Commit succeeded.
  ~OutputFile();

  // Creates the temporary file in the folder of `path` (so that the final rename stays on one
  // file system), with the permissions a new file gets there. Fails with a message when it cannot
  // be created, or when `path` exists and `overwrite` is false. Call once.
  kvr::Status Create(const std::string& path, bool overwrite);
  // Appends bytes to the temporary file.
  kvr::Status Write(const uint8_t* bytes, size_t length);
  // Closes the temporary file and gives it the output's name: replacing an existing file only
  // when Create was told to overwrite, and failing without touching it otherwise, even if it
  // appeared after Create. On failure the temporary file is removed.
  kvr::Status Commit();

  const std::string& path() const { return path_; }

 private:
  void Discard();
  kvr::Status Replace();
  kvr::Status PlaceWithoutReplacing();

  std::string path_;
  std::string temporary_;
  bool overwrite_ = false;
  int descriptor_ = -1;
  bool committed_ = false;
};

// The whole file `bytes` as `path`, through an OutputFile.
kvr::Status WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, bool overwrite);

// Reads the whole file `path` into `*bytes` (written on success only).
kvr::Status ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes);

}  // namespace encoder
