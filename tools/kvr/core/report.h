// What the user is told on stderr ("kvr: FILE: message") and the exit status that adds up to:
// 0 when everything worked, 1 when some input failed. Usage errors (2) are the dispatcher's.
#pragma once

#include <atomic>
#include <string>

#include "core/status.h"

namespace kvr {

class ProgressBar;

class Reporter {
 public:
  // Tells the user that `file` failed, and marks the run as failed.
  void Fail(const std::string& file, const std::string& message);
  void Fail(const std::string& file, const Status& status) { Fail(file, status.message()); }
  // The same of the run as a whole: "kvr: message".
  void Fail(const std::string& message);

  // Tells the user something worth knowing about `file` that is not a failure.
  void Note(const std::string& file, const std::string& message);
  // The same of the run as a whole: "kvr: message".
  void Note(const std::string& message);

  // While a progress bar is on the screen, messages are printed around it.
  void SetProgressBar(ProgressBar* bar) { bar_ = bar; }

  bool failed() const { return failed_.load(); }
  int ExitCode() const { return failed() ? 1 : 0; }

 private:
  std::atomic<bool> failed_{false};
  ProgressBar* bar_ = nullptr;
};

// Prints "kvr: message" on stderr.
void PrintError(const std::string& message);

}  // namespace kvr
