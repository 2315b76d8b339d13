// The platform operations on POSIX, behaving as the Win32 calls do for our callers. The
// test-only build (platform/testing) compiles this file with KVR_PLATFORM_TESTING, which turns
// the hooks of portable_hooks.h into its record, its faults and its counts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "host_block.h"
#include "platform.h"
#include "portable_block.h"
#include "portable_hooks.h"

void PortableContractViolation(const char* what) {
  std::fprintf(stderr, "portable platform: %s\n", what);
  std::abort();
}

LocalBlock* CheckedBlock(HLOCAL handle, const char* what) {
  LocalBlock* block = static_cast<LocalBlock*>(handle);
  if (block == nullptr || block->magic != kLiveMagic) PortableContractViolation(what);
  return block;
}

namespace {

// ---- files: small handles mapped to descriptors ----

constexpr int kMaxFiles = 0xFFFF;  // handles are 1..0xFFFF, like the host handles Windows gives

std::mutex gFileMutex;
int gFileDescriptors[kMaxFiles];  // 0 = free slot, else descriptor + 1

PlatformFile RegisterFile(int fd) {
  std::lock_guard<std::mutex> lock(gFileMutex);
  for (int slot = 0; slot < kMaxFiles; ++slot) {
    if (gFileDescriptors[slot] == 0) {
      gFileDescriptors[slot] = fd + 1;
      PortableCount(Held::Files, 1);
      return reinterpret_cast<PlatformFile>(static_cast<uintptr_t>(slot + 1));
    }
  }
  close(fd);
  return kInvalidFile;
}

// The descriptor behind a handle, or -1 for a handle that is not open.
int DescriptorOf(PlatformFile file) {
  const uintptr_t value = reinterpret_cast<uintptr_t>(file);
  if (value == 0 || value > static_cast<uintptr_t>(kMaxFiles)) return -1;
  std::lock_guard<std::mutex> lock(gFileMutex);
  return gFileDescriptors[value - 1] - 1;
}

// The path as the system's calls take it: a narrow path as it is (its bytes, UTF-8 here), a wide
// one turned from UTF-16 into UTF-8. False for a wide path with an unpaired surrogate, which
// names no file: the caller treats it as a file that cannot be opened.
bool SystemPath(const HostPath& path, std::string* out) {
  if (path.wide == nullptr) {
    out->assign(path.narrow);
    return true;
  }
  out->clear();
  for (const WideChar* p = path.wide; *p != 0; ++p) {
    uint32_t code = *p;
    if (code >= 0xDC00 && code <= 0xDFFF) return false;  // a low surrogate without its high one
    if (code >= 0xD800 && code <= 0xDBFF) {
      const uint32_t low = p[1];
      if (low < 0xDC00 || low > 0xDFFF) return false;  // a high surrogate without its low one
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      ++p;
    }
    if (code < 0x80) {
      out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (code >> 6)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (code >> 12)));
      out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (code >> 18)));
      out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return true;
}

}  // namespace

PlatformFile PlatformOpenRead(const HostPath& hostPath, bool /*sequentialScan*/) {
  if (PortableEnter(PlatformOp::OpenRead) == CallOutcome::Fail) return kInvalidFile;
  std::string path;
  if (!SystemPath(hostPath, &path)) return kInvalidFile;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kInvalidFile;
  // Windows refuses to open a folder as a file; so do we.
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return kInvalidFile;
  }
  return RegisterFile(fd);
}

PlatformFile PlatformCreateWrite(const HostPath& hostPath) {
  if (PortableEnter(PlatformOp::CreateWrite) == CallOutcome::Fail) return kInvalidFile;
  std::string path;
  if (!SystemPath(hostPath, &path)) return kInvalidFile;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return kInvalidFile;
  return RegisterFile(fd);
}

bool PlatformFileSize(PlatformFile file, uint32_t* size) {
  if (PortableEnter(PlatformOp::FileSize) == CallOutcome::Fail) return false;
  const int fd = DescriptorOf(file);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) return false;
  const uint32_t low = static_cast<uint32_t>(static_cast<uint64_t>(info.st_size));
  if (low == 0xFFFFFFFFu) return false;  // what Windows reports as INVALID_FILE_SIZE
  *size = low;
  return true;
}

bool PlatformSeek(PlatformFile file, int32_t offset) {
  if (PortableEnter(PlatformOp::Seek) == CallOutcome::Fail) return false;
  const int fd = DescriptorOf(file);
  if (fd < 0 || offset < 0) return false;
  return lseek(fd, offset, SEEK_SET) == static_cast<off_t>(offset);
}

bool PlatformRead(PlatformFile file, void* buffer, uint32_t count, uint32_t* got) {
  const CallOutcome outcome = PortableEnter(PlatformOp::Read);
  if (outcome == CallOutcome::Fail) return false;
  const int fd = DescriptorOf(file);
  if (fd < 0) return false;
  const uint32_t wanted = (outcome == CallOutcome::Short && count > 0) ? count - 1 : count;
  unsigned char* out = static_cast<unsigned char*>(buffer);
  uint32_t done = 0;
  while (done < wanted) {
    const ssize_t n = read(fd, out + done, wanted - done);
    if (n < 0) return false;
    if (n == 0) break;  // end of file: a short count, not a failure
    done += static_cast<uint32_t>(n);
  }
  *got = done;
  return true;
}

bool PlatformWrite(PlatformFile file, const void* data, uint32_t count, uint32_t* put) {
  const CallOutcome outcome = PortableEnter(PlatformOp::Write);
  if (outcome == CallOutcome::Fail) return false;
  const int fd = DescriptorOf(file);
  if (fd < 0) return false;
  const uint32_t wanted = (outcome == CallOutcome::Short && count > 0) ? count - 1 : count;
  const unsigned char* in = static_cast<const unsigned char*>(data);
  uint32_t done = 0;
  while (done < wanted) {
    const ssize_t n = write(fd, in + done, wanted - done);
    if (n <= 0) return false;
    done += static_cast<uint32_t>(n);
  }
  *put = done;
  return true;
}

void PlatformClose(PlatformFile file) {
  PortableEnter(PlatformOp::Close);
  const uintptr_t value = reinterpret_cast<uintptr_t>(file);
  int fd = -1;
  {
    std::lock_guard<std::mutex> lock(gFileMutex);
    if (value != 0 && value <= static_cast<uintptr_t>(kMaxFiles)) {
      fd = gFileDescriptors[value - 1] - 1;
      gFileDescriptors[value - 1] = 0;
    }
  }
  if (fd < 0) PortableContractViolation("close of a handle that is not open");
  close(fd);
  PortableCount(Held::Files, -1);
}

bool PlatformIsFolder(const HostPath& hostPath) {
  PortableEnter(PlatformOp::IsFolder);
  std::string path;
  struct stat info;
  return SystemPath(hostPath, &path) && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Native paths are UTF-8: no byte of a character of several bytes is below 0x80, so every
// separator is a character of its own. Not a resource: neither counted nor recorded.
bool PlatformIsLeadByte(uint8_t) { return false; }

// ---- local blocks ----

HLOCAL PlatformLocalAlloc(uint32_t size) {
  if (PortableEnter(PlatformOp::LocalAlloc) == CallOutcome::Fail) return nullptr;
  unsigned char* data = static_cast<unsigned char*>(std::calloc(size == 0 ? 1 : size, 1));
  if (data == nullptr) return nullptr;
  LocalBlock* block = new LocalBlock{kLiveMagic, size, 0, data};
  PortableCount(Held::LocalBlocks, 1);
  return block;
}

HLOCAL PlatformLocalReAlloc(HLOCAL handle, uint32_t size) {
  LocalBlock* block = CheckedBlock(handle, "resize of a dead block");
  if (PortableEnter(PlatformOp::LocalReAlloc) == CallOutcome::Fail) return nullptr;
  if (block->locks != 0) PortableContractViolation("resize of a locked block");
  unsigned char* data = static_cast<unsigned char*>(std::realloc(block->data, size == 0 ? 1 : size));
  if (data == nullptr) return nullptr;
  if (size > block->size) std::memset(data + block->size, 0, size - block->size);
  // A moved block gets a new handle and the old one dies, so a caller that keeps using the old
  // handle is caught.
  LocalBlock* moved = new LocalBlock{kLiveMagic, size, 0, data};
  block->magic = 0;
  delete block;
  return moved;
}

void* PlatformLocalLock(HLOCAL handle) {
  LocalBlock* block = CheckedBlock(handle, "lock of a dead block");
  if (PortableEnter(PlatformOp::LocalLock) == CallOutcome::Fail) return nullptr;
  ++block->locks;
  return block->data;
}

void PlatformLocalUnlock(HLOCAL handle) {
  LocalBlock* block = CheckedBlock(handle, "unlock of a dead block");
  PortableEnter(PlatformOp::LocalUnlock);
  if (block->locks == 0) PortableContractViolation("unlock of a block that is not locked");
  --block->locks;
}

void PlatformLocalFree(HLOCAL handle) {
  LocalBlock* block = CheckedBlock(handle, "free of a dead block");
  PortableEnter(PlatformOp::LocalFree);
  block->magic = 0;
  std::free(block->data);
  delete block;
  PortableCount(Held::LocalBlocks, -1);
}

// ---- fixed blocks ----

void* PlatformFixedAlloc(uint32_t size) {
  if (PortableEnter(PlatformOp::FixedAlloc) == CallOutcome::Fail) return nullptr;
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory != nullptr) PortableCount(Held::FixedBlocks, 1);
  return memory;
}

void PlatformFixedFree(void* memory) {
  PortableEnter(PlatformOp::FixedFree);
  if (memory == nullptr) return;
  std::free(memory);
  PortableCount(Held::FixedBlocks, -1);
}

// ---- the host's side, not recorded ----

void* HostBlockLock(HLOCAL handle) {
  LocalBlock* block = CheckedBlock(handle, "host lock of a dead block");
  ++block->locks;
  return block->data;
}

void HostBlockUnlock(HLOCAL handle) {
  LocalBlock* block = CheckedBlock(handle, "host unlock of a dead block");
  if (block->locks > 0) --block->locks;
}

uint32_t HostBlockSize(HLOCAL handle) { return CheckedBlock(handle, "size of a dead block")->size; }

void HostBlockFree(HLOCAL handle) {
  LocalBlock* block = CheckedBlock(handle, "host free of a dead block");
  block->magic = 0;
  std::free(block->data);
  delete block;
  PortableCount(Held::LocalBlocks, -1);
}
