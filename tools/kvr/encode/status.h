// The outcome of a step of the encoder that can fail for a reason a person must read.
#pragma once

#include <string>
#include <utility>

namespace encoder {

// Success, or a failure with a message in plain words ("not a PNG file"), written without the
// name of the file: the caller knows which file it was and puts its name in front.
class [[nodiscard]] Status {
 public:
  static Status Success() { return Status(); }
  static Status Failure(std::string message) { return Status(std::move(message)); }

  bool ok() const { return !failed_; }
  const std::string& message() const { return message_; }

 private:
  Status() = default;
  explicit Status(std::string message) : failed_(true), message_(std::move(message)) {}

  bool failed_ = false;
  std::string message_;
};

}  // namespace encoder
