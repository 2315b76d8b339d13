// The outcome of one step of the tool: it worked, or here are the words that tell the user why not.
// The words leave out the file's name ("not a PNG file"): the caller knows which file it was and
// puts its name in front ("kvr: a.png: not a PNG file").
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "kvr.h"

namespace kvr {

class [[nodiscard]] Status {
 public:
  static Status Ok() { return Status(); }
  // `systemError` is the errno of a failed system call the failure comes from, 0 for none.
  static Status Fail(std::string message, int systemError = 0) {
    Status status;
    status.failed_ = true;
    status.message_ = std::move(message);
    status.systemError_ = systemError;
    return status;
  }
  bool ok() const { return !failed_; }
  const std::string& message() const { return message_; }
  int systemError() const { return systemError_; }

 private:
  bool failed_ = false;
  std::string message_;
  int systemError_ = 0;
};

// Ok for KVR_OK, else libkvr's error in its own words ("out of memory").
Status FromLibrary(kvr_error error);

// A failed system call: "`what`: strerror(error)", with `error` kept as its systemError.
Status FromErrno(const std::string& what, int error);

}  // namespace kvr
