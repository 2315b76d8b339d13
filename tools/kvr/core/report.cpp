/*
 * Turns error codes into Status values and prints messages on stderr, flushing standard output
 * first. Reporter's Fail overloads set the flag behind ExitCode and then share the path of Note,
 * which goes through the progress bar when one is set.
 */
#include "core/report.h"

#include <cstdio>
#include <cstring>

#include "core/progress.h"
#include "core/standard_output.h"

namespace kvr {

Status FromLibrary(kvr_error error) {
  return error == KVR_OK ? Status::Ok() : Status::Fail(kvr_strerror(error));
}

Status FromErrno(const std::string& what, int error) {
  return Status::Fail(what + ": " + std::strerror(error), error);
}

// What is printed on stdout before a message comes first, wherever the two streams go.
void PrintError(const std::string& message) {
  FlushOut();
  std::fprintf(stderr, "kvr: %s\n", message.c_str());
}

void Reporter::Fail(const std::string& file, const std::string& message) {
  failed_ = true;
  Note(file, message);
}

void Reporter::Fail(const std::string& message) {
  failed_ = true;
  Note(message);
}

void Reporter::Note(const std::string& file, const std::string& message) { Note(file + ": " + message); }

void Reporter::Note(const std::string& message) {
  FlushOut();
  const std::string line = "kvr: " + message + "\n";
  // PrintAbove clears, prints and redraws under the bar's lock, so the message does not mix with a
  // redraw.
  if (bar_ != nullptr) {
    bar_->PrintAbove(line);
  } else {
    std::fputs(line.c_str(), stderr);
  }
}

}  // namespace kvr
