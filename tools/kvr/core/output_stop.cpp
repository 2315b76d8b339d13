/*
 * Turns a failure such as a full disk into one reported error and a count of the rest. stopped_
 * and error_ are atomic for the worker threads; the plain reported_ and notWritten_ need a single
 * thread.
 */
#include "core/output_stop.h"

#include <cerrno>
#include <cstring>

namespace kvr {

bool StopsEveryOutput(int systemError) {
  return systemError == ENOSPC || systemError == EDQUOT || systemError == EROFS;
}

void OutputStop::Failed(const Status& status) {
  if (!StopsEveryOutput(status.systemError())) return;
  int none = 0;
  // The exchange succeeds only while error_ is 0, so the first errno stays.
  error_.compare_exchange_strong(none, status.systemError());
  stopped_ = true;
}

bool OutputStop::ToReport(const Status& status) {
  if (!StopsEveryOutput(status.systemError())) return true;
  if (!reported_) return reported_ = true;
  ++notWritten_;
  return false;
}

void OutputStop::Report(Reporter& report, const std::string& one, const std::string& many) const {
  if (!stopped() || notWritten_ == 0) return;  // the one output left is the failure reported
  report.Fail("stopped: no output can be written (" + std::string(std::strerror(error_.load())) +
              "): " + std::to_string(notWritten_) + " more " + (notWritten_ == 1 ? one : many) + " not written");
}

}  // namespace kvr
