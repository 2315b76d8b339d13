// The platform operations on POSIX, behaving as the Win32 calls do for our callers, with counts
// and planted faults for tests.
#include "platform_portable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// ---- calls and faults, per thread ----

struct PlantedFault {
  bool byIndex;
  uint32_t index;  // call index, or nth call of `op`
  PlatformOp op;
  FaultKind kind;
};

// A thread records its calls only from its first PortableResetCalls on: the tests ask for the
// record, while a host of the shipped libraries never does, and a long-lived host must not
// collect one entry per call without end.
struct CallRecord {
  bool recording = false;
  std::vector<PlatformOp> ops;
  uint32_t perOp[kPlatformOpCount] = {};
  std::vector<PlantedFault> faults;
  bool failAll[kPlatformOpCount] = {};
};

thread_local CallRecord tRecord;

// Records the call and answers which fault, if any, it must show.
enum class Outcome { Normal, Fail, Short };

Outcome Enter(PlatformOp op) {
  CallRecord& record = tRecord;
  if (!record.recording) return Outcome::Normal;
  const uint32_t index = static_cast<uint32_t>(record.ops.size());
  const uint32_t nth = record.perOp[static_cast<int>(op)]++;
  record.ops.push_back(op);
  if (record.failAll[static_cast<int>(op)]) return Outcome::Fail;
  for (const PlantedFault& fault : record.faults) {
    const bool hit = fault.byIndex ? fault.index == index : (fault.op == op && fault.index == nth);
    if (!hit) continue;
    if (fault.kind == FaultKind::Short && CanComeUpShort(op)) return Outcome::Short;
    if (CanFail(op)) return Outcome::Fail;
  }
  return Outcome::Normal;
}

[[noreturn]] void ContractViolation(const char* what) {
  std::fprintf(stderr, "portable platform: %s\n", what);
  std::abort();
}

// ---- files: small handles mapped to descriptors ----

constexpr int kMaxFiles = 0xFFFF;  // handles are 1..0xFFFF, like the host handles Windows gives

std::mutex gFileMutex;
int gFileDescriptors[kMaxFiles];  // 0 = free slot, else descriptor + 1
std::atomic<int> gOpenFiles{0};

PlatformFile RegisterFile(int fd) {
  std::lock_guard<std::mutex> lock(gFileMutex);
  for (int slot = 0; slot < kMaxFiles; ++slot) {
    if (gFileDescriptors[slot] == 0) {
      gFileDescriptors[slot] = fd + 1;
      ++gOpenFiles;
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

// ---- blocks ----

constexpr uint32_t kLiveMagic = 0x4B565242;  // "KVRB"

struct LocalBlock {
  uint32_t magic;
  uint32_t size;
  int locks;
  unsigned char* data;
};

std::atomic<int> gLiveLocal{0};
std::atomic<int> gLiveFixed{0};

LocalBlock* CheckedBlock(HLOCAL handle, const char* what) {
  LocalBlock* block = static_cast<LocalBlock*>(handle);
  if (block == nullptr || block->magic != kLiveMagic) ContractViolation(what);
  return block;
}

}  // namespace

// ---- test hooks ----

const char* PlatformOpName(PlatformOp op) {
  static const char* const kNames[kPlatformOpCount] = {
      "OpenRead",  "CreateWrite", "FileSize",   "Seek",      "Read",
      "Write",     "Close",       "IsFolder",   "LocalAlloc", "LocalReAlloc",
      "LocalLock", "LocalUnlock", "LocalFree",  "FixedAlloc", "FixedFree"};
  return kNames[static_cast<int>(op)];
}

bool CanFail(PlatformOp op) {
  switch (op) {
    case PlatformOp::OpenRead:
    case PlatformOp::CreateWrite:
    case PlatformOp::FileSize:
    case PlatformOp::Seek:
    case PlatformOp::Read:
    case PlatformOp::Write:
    case PlatformOp::LocalAlloc:
    case PlatformOp::LocalReAlloc:
    case PlatformOp::LocalLock:
    case PlatformOp::FixedAlloc:
      return true;
    default:
      return false;
  }
}

bool CanComeUpShort(PlatformOp op) { return op == PlatformOp::Read || op == PlatformOp::Write; }

void PortableResetCalls() {
  CallRecord& record = tRecord;
  record.recording = true;
  record.ops.clear();
  std::memset(record.perOp, 0, sizeof record.perOp);
  record.faults.clear();
  std::memset(record.failAll, 0, sizeof record.failAll);
}

uint32_t PortableCallCount() { return static_cast<uint32_t>(tRecord.ops.size()); }

PlatformOp PortableCallOp(uint32_t index) { return tRecord.ops.at(index); }

void PortableFailCall(uint32_t index, FaultKind kind) {
  tRecord.faults.push_back(PlantedFault{true, index, PlatformOp::OpenRead, kind});
}

void PortableFailOp(PlatformOp op, uint32_t nth, FaultKind kind) {
  tRecord.faults.push_back(PlantedFault{false, nth, op, kind});
}

void PortableFailAll(PlatformOp op) { tRecord.failAll[static_cast<int>(op)] = true; }

int PortableOpenFiles() { return gOpenFiles.load(); }
int PortableLiveLocalBlocks() { return gLiveLocal.load(); }
int PortableLiveFixedBlocks() { return gLiveFixed.load(); }

int PortableLockCount(HLOCAL block) { return CheckedBlock(block, "lock count of a dead block")->locks; }

// ---- files ----

namespace {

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
  if (Enter(PlatformOp::OpenRead) == Outcome::Fail) return kInvalidFile;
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
  if (Enter(PlatformOp::CreateWrite) == Outcome::Fail) return kInvalidFile;
  std::string path;
  if (!SystemPath(hostPath, &path)) return kInvalidFile;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return kInvalidFile;
  return RegisterFile(fd);
}

bool PlatformFileSize(PlatformFile file, uint32_t* size) {
  if (Enter(PlatformOp::FileSize) == Outcome::Fail) return false;
  const int fd = DescriptorOf(file);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) return false;
  const uint32_t low = static_cast<uint32_t>(static_cast<uint64_t>(info.st_size));
  if (low == 0xFFFFFFFFu) return false;  // what Windows reports as INVALID_FILE_SIZE
  *size = low;
  return true;
}

bool PlatformSeek(PlatformFile file, int32_t offset) {
  if (Enter(PlatformOp::Seek) == Outcome::Fail) return false;
  const int fd = DescriptorOf(file);
  if (fd < 0 || offset < 0) return false;
  return lseek(fd, offset, SEEK_SET) == static_cast<off_t>(offset);
}

bool PlatformRead(PlatformFile file, void* buffer, uint32_t count, uint32_t* got) {
  const Outcome outcome = Enter(PlatformOp::Read);
  if (outcome == Outcome::Fail) return false;
  const int fd = DescriptorOf(file);
  if (fd < 0) return false;
  const uint32_t wanted = (outcome == Outcome::Short && count > 0) ? count - 1 : count;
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
  const Outcome outcome = Enter(PlatformOp::Write);
  if (outcome == Outcome::Fail) return false;
  const int fd = DescriptorOf(file);
  if (fd < 0) return false;
  const uint32_t wanted = (outcome == Outcome::Short && count > 0) ? count - 1 : count;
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
  Enter(PlatformOp::Close);
  const uintptr_t value = reinterpret_cast<uintptr_t>(file);
  int fd = -1;
  {
    std::lock_guard<std::mutex> lock(gFileMutex);
    if (value != 0 && value <= static_cast<uintptr_t>(kMaxFiles)) {
      fd = gFileDescriptors[value - 1] - 1;
      gFileDescriptors[value - 1] = 0;
    }
  }
  if (fd < 0) ContractViolation("close of a handle that is not open");
  close(fd);
  --gOpenFiles;
}

bool PlatformIsFolder(const HostPath& hostPath) {
  Enter(PlatformOp::IsFolder);
  std::string path;
  struct stat info;
  return SystemPath(hostPath, &path) && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Native paths are UTF-8: no byte of a character of several bytes is below 0x80, so every
// separator is a character of its own. Not a resource: neither counted nor recorded.
bool PlatformIsLeadByte(uint8_t) { return false; }

// ---- local blocks ----

HLOCAL PlatformLocalAlloc(uint32_t size) {
  if (Enter(PlatformOp::LocalAlloc) == Outcome::Fail) return nullptr;
  unsigned char* data = static_cast<unsigned char*>(std::calloc(size == 0 ? 1 : size, 1));
  if (data == nullptr) return nullptr;
  LocalBlock* block = new LocalBlock{kLiveMagic, size, 0, data};
  ++gLiveLocal;
  return block;
}

HLOCAL PlatformLocalReAlloc(HLOCAL handle, uint32_t size) {
  LocalBlock* block = CheckedBlock(handle, "resize of a dead block");
  if (Enter(PlatformOp::LocalReAlloc) == Outcome::Fail) return nullptr;
  if (block->locks != 0) ContractViolation("resize of a locked block");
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
  if (Enter(PlatformOp::LocalLock) == Outcome::Fail) return nullptr;
  ++block->locks;
  return block->data;
}

void PlatformLocalUnlock(HLOCAL handle) {
  LocalBlock* block = CheckedBlock(handle, "unlock of a dead block");
  Enter(PlatformOp::LocalUnlock);
  if (block->locks == 0) ContractViolation("unlock of a block that is not locked");
  --block->locks;
}

void PlatformLocalFree(HLOCAL handle) {
  LocalBlock* block = CheckedBlock(handle, "free of a dead block");
  Enter(PlatformOp::LocalFree);
  block->magic = 0;
  std::free(block->data);
  delete block;
  --gLiveLocal;
}

// ---- fixed blocks ----

void* PlatformFixedAlloc(uint32_t size) {
  if (Enter(PlatformOp::FixedAlloc) == Outcome::Fail) return nullptr;
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory != nullptr) ++gLiveFixed;
  return memory;
}

void PlatformFixedFree(void* memory) {
  Enter(PlatformOp::FixedFree);
  if (memory == nullptr) return;
  std::free(memory);
  --gLiveFixed;
}

// ---- the host's side, not recorded ----

void* PlatformHostLock(HLOCAL handle) {
  LocalBlock* block = CheckedBlock(handle, "host lock of a dead block");
  ++block->locks;
  return block->data;
}

void PlatformHostUnlock(HLOCAL handle) {
  LocalBlock* block = CheckedBlock(handle, "host unlock of a dead block");
  if (block->locks > 0) --block->locks;
}

uint32_t PlatformHostSize(HLOCAL handle) { return CheckedBlock(handle, "size of a dead block")->size; }

void PlatformHostFree(HLOCAL handle) {
  LocalBlock* block = CheckedBlock(handle, "host free of a dead block");
  block->magic = 0;
  std::free(block->data);
  delete block;
  --gLiveLocal;
}

int PlatformHostLiveBlocks() { return gLiveLocal.load() + gLiveFixed.load(); }
int PlatformHostOpenFiles() { return gOpenFiles.load(); }
