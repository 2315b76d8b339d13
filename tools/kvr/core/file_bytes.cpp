#include "core/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "core/report.h"

namespace kvr {

namespace {

// How much of a file to read: `count` bytes from `position`, or all of it.
struct Span {
  uint64_t position;
  size_t count;
  bool wholeFile;
};

// Up to span's bytes of `path` into `*bytes` (fewer at the end of the file), and its size.
Status ReadSpan(const std::string& path, Span span, Bytes* bytes, uint64_t* fileSize) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FromErrno("cannot open", errno);
  struct stat info;
  if (fstat(fd, &info) != 0) {
    const int error = errno;
    close(fd);
    return FromErrno("cannot read", error);
  }
  if (S_ISDIR(info.st_mode)) {
    close(fd);
    return Status::Fail("is a folder");
  }
  size_t count = span.count;
  if (span.wholeFile) {
    if (static_cast<uint64_t>(info.st_size) > SIZE_MAX) {
      close(fd);
      return Status::Fail("too large to read");
    }
    count = static_cast<size_t>(info.st_size);  // a file that grows meanwhile is read as it was
  }
  Bytes content(count, 0);
  size_t got = 0;
  while (got < count) {
    const ssize_t n = pread(fd, content.data() + got, count - got, static_cast<off_t>(span.position + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      close(fd);
      return FromErrno("cannot read", error);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  content.resize(got);
  *bytes = std::move(content);
  *fileSize = static_cast<uint64_t>(info.st_size);
  return Status::Ok();
}

}  // namespace

Status ReadBytesAt(const std::string& path, uint64_t position, size_t count, Bytes* bytes, uint64_t* fileSize) {
  return ReadSpan(path, Span{position, count, false}, bytes, fileSize);
}

Status SizeOfFile(const std::string& path, uint64_t* fileSize) {
  Bytes none;
  return ReadBytesAt(path, 0, 0, &none, fileSize);
}

Status ReadWholeFile(const std::string& path, Bytes* bytes) {
  uint64_t size = 0;
  return ReadSpan(path, Span{0, 0, true}, bytes, &size);
}

}  // namespace kvr
