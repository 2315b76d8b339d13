/*
 * Opens input files and reads parts of them. ReadBytesAt opens the file anew through OpenInputFile
 * on each call and closes it on every way out, so no descriptor is kept between calls; SizeOfFile
 * is a read of no bytes.
 */
#include "core/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "core/report.h"

namespace kvr {

Status OpenInputFile(const std::string& path, int* fd, uint64_t* fileSize) {
  // Without O_NONBLOCK, opening a named pipe waits for a writer, forever if none comes.
  const int opened = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (opened < 0) return FromErrno("cannot open", errno);
  struct stat info;
  Status status = Status::Ok();
  // Asks about the open descriptor, not the path, so the file checked is the one that will be
  // read. The last test takes O_NONBLOCK off again, which was needed only for the opening.
  if (fstat(opened, &info) != 0) {
    status = FromErrno("cannot read", errno);
  } else if (S_ISDIR(info.st_mode)) {
    status = Status::Fail("is a folder");
  } else if (!S_ISREG(info.st_mode)) {
    status = Status::Fail("not a regular file");
  } else if (fcntl(opened, F_SETFL, fcntl(opened, F_GETFL) & ~O_NONBLOCK) != 0) {
    status = FromErrno("cannot read", errno);
  }
  if (!status.ok()) {
    close(opened);
    return status;
  }
  *fd = opened;
  *fileSize = static_cast<uint64_t>(info.st_size);
  return Status::Ok();
}

Status ReadBytesAt(const std::string& path, uint64_t position, size_t count, Bytes* bytes, uint64_t* fileSize) {
  int fd = -1;
  uint64_t size = 0;
  const Status opened = OpenInputFile(path, &fd, &size);
  if (!opened.ok()) return opened;
  Bytes content(count, 0);
  size_t got = 0;
  while (got < count) {
    // pread may return less than asked for, so each round goes on at `position + got`.
    const ssize_t n = pread(fd, content.data() + got, count - got, static_cast<off_t>(position + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close may overwrite errno.
      const int error = errno;
      close(fd);
      return FromErrno("cannot read", error);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  // The end of the file is no failure: the buffer shrinks to what was read, and its size tells the
  // caller.
  content.resize(got);
  *bytes = std::move(content);
  *fileSize = size;
  return Status::Ok();
}

Status SizeOfFile(const std::string& path, uint64_t* fileSize) {
  Bytes none;
  return ReadBytesAt(path, 0, 0, &none, fileSize);
}

}  // namespace kvr
