#include "core/report.h"

#include <cstdio>
#include <cstring>

#include "plugin_abi.h"
#include "core/progress.h"
#include "core/standard_output.h"

namespace kvr {

std::string ResultWords(int32_t rc) {
  switch (rc) {
    case Ok: return "no error";
    case Cancelled: return "cancelled";
    case NoImage: return "not a KVR image";
    case OutOfMemory: return "out of memory";
    case LockFailed: return "cannot lock memory";
    case FileError: return "file error";
    case BadArgument: return "bad argument";
    case NotImplemented: return "not implemented";
  }
  return "unknown result " + std::to_string(rc);
}

Status FromResult(int32_t rc) { return rc == Ok ? Status::Ok() : Status::Fail(ResultWords(rc)); }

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
  if (bar_ != nullptr) {
    bar_->PrintAbove(line);
  } else {
    std::fputs(line.c_str(), stderr);
  }
}

}  // namespace kvr
