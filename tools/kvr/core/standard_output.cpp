#include "core/standard_output.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace kvr {

namespace {

// The errno of the first failed write to stdout; 0 while none has failed.
std::atomic<int> gFirstError{0};

void Remember(int error) {
  int none = 0;
  gFirstError.compare_exchange_strong(none, error != 0 ? error : EIO);
}

}  // namespace

void PrintOut(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int written = std::vfprintf(stdout, format, arguments);
  va_end(arguments);
  if (written < 0) Remember(errno);
}

void FlushOut() {
  if (std::fflush(stdout) != 0) Remember(errno);
}

int FinishOut(int exitCode) {
  FlushOut();
  if (std::ferror(stdout)) Remember(EIO);  // a failure the stream met without a call of ours seeing it
  const int error = gFirstError.load();
  if (error == 0) return exitCode;
  std::fprintf(stderr, "kvr: write error: %s\n", std::strerror(error));
  return exitCode == 0 ? 1 : exitCode;
}

}  // namespace kvr
