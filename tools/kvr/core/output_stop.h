// A run of many outputs stops at the first failure that every later output would meet too: no
// space left on the device, the disk quota spent, a file system that is read-only. The outputs
// not yet begun are not tried, that failure is reported once, and the run says at the end how
// many outputs were not written, instead of printing the same error for each of them.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "core/report.h"
#include "core/status.h"

namespace kvr {

// Whether a failure with the errno `systemError` would meet every later output as well.
bool StopsEveryOutput(int systemError);

class OutputStop {
 public:
  // Whether the run has stopped: asked before an output is begun, from any thread.
  bool stopped() const { return stopped_.load(); }

  // Takes note of a failed output, from any thread: the run stops when the failure stops every
  // output.
  void Failed(const Status& status);

  // For the results in order: whether a failed output is to be reported. The first failure that
  // stopped the run is; those like it after it are counted among the outputs not written.
  bool ToReport(const Status& status);
  // Counts an output that was not begun because the run had stopped.
  void NotBegun() { ++notWritten_; }

  // When the run stopped with outputs left, the failure of the run: "stopped: no output can be
  // written (No space left on device): 95 more pictures not written", with `one` and `many`
  // naming the outputs.
  void Report(Reporter& report, const std::string& one, const std::string& many) const;

 private:
  std::atomic<bool> stopped_{false};
  std::atomic<int> error_{0};
  bool reported_ = false;
  size_t notWritten_ = 0;
};

}  // namespace kvr
