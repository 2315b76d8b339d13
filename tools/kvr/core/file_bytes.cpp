#include "core/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/report.h"

namespace kvr {

Status ReadBytesAt(const std::string& path, uint64_t position, size_t count, Bytes* bytes, uint64_t* fileSize) {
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
  bytes->assign(count, 0);
  size_t got = 0;
  while (got < count) {
    const ssize_t n = pread(fd, bytes->data() + got, count - got, static_cast<off_t>(position + got));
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
  bytes->resize(got);
  *fileSize = static_cast<uint64_t>(info.st_size);
  return Status::Ok();
}

Status SizeOfFile(const std::string& path, uint64_t* fileSize) {
  Bytes none;
  return ReadBytesAt(path, 0, 0, &none, fileSize);
}

}  // namespace kvr
