#include "source.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace libkvr {

Source::~Source() {
  if (fd_ >= 0) close(fd_);
}

kvr_error Source::OpenMemory(const void* data, size_t size) {
  if (uint64_t{size} > UINT32_MAX) return KVR_ETOOLARGE;
  memory_ = static_cast<const uint8_t*>(data);
  size_ = static_cast<uint32_t>(size);
  return KVR_OK;
}

kvr_error Source::OpenFile(const char* path) {
  // Without blocking: opening a pipe that has no writer would wait for one.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENXIO ? KVR_ENOTFILE : KVR_EIO;
  struct stat info;
  kvr_error error = KVR_OK;
  if (fstat(fd, &info) != 0) {
    error = KVR_EIO;
  } else if (!S_ISREG(info.st_mode)) {
    error = KVR_ENOTFILE;
  } else if (static_cast<uint64_t>(info.st_size) > UINT32_MAX) {
    error = KVR_ETOOLARGE;
  }
  if (error != KVR_OK) {
    close(fd);
    return error;
  }
  fd_ = fd;
  size_ = static_cast<uint32_t>(info.st_size);
  return KVR_OK;
}

Reason Source::Read(uint32_t position, uint32_t count, uint8_t* buffer) const {
  if (uint64_t{position} + count > size_) return Reason::ReadFailed;
  if (count == 0) return Reason::Done;
  if (IsMemory()) {
    std::memcpy(buffer, memory_ + position, count);
    return Reason::Done;
  }
  uint32_t done = 0;
  while (done < count) {
    const ssize_t n = pread(fd_, buffer + done, count - done, static_cast<off_t>(position) + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Reason::ReadFailed;  // an error, or a file that shrank
    done += static_cast<uint32_t>(n);
  }
  return Reason::Done;
}

Reason Source::ReadWindow(void* context, uint32_t position, uint32_t count, uint8_t* buffer) {
  // As the plug-in's walk of a file: a window past what a signed 32-bit seek reaches fails.
  if (position > INT32_MAX) return Reason::ReadFailed;
  return static_cast<const Source*>(context)->Read(position, count, buffer);
}

PackInput Source::AsPackInput() const {
  if (IsMemory()) return MemoryPackInput(memory_, size_);
  return ReaderPackInput(size_, ReadWindow, const_cast<Source*>(this));
}

Reason Source::ReadForProbe(void* context, uint32_t position, uint32_t count, uint8_t* buffer,
                            uint32_t* fileSize) {
  const Source& source = *static_cast<const Source*>(context);
  // As the plug-in's reads: a file shorter than a header probe, or than the read, is a failure,
  // and so is a position past what a signed 32-bit seek reaches.
  if (source.size_ < kHeaderProbeBytes || source.size_ < count || position > INT32_MAX) {
    return Reason::ReadFailed;
  }
  const Reason why = source.Read(position, count, buffer);
  if (why != Reason::Done) return why;
  *fileSize = source.size_;
  return Reason::Done;
}

}  // namespace libkvr
