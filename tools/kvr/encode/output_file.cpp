#include "encode/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace encoder {

using kvr::Status;

namespace {

std::string ErrorText(int error) { return std::strerror(error); }

// A name in the folder of `path` that no other writer in this or another process is using:
// ".NAME.PID-N.tmp", hidden so that a listing of the folder does not show it half written.
std::string TemporaryName(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + name + "." + std::to_string(getpid()) + "-" +
         std::to_string(counter++) + ".tmp";
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

}  // namespace

OutputFile::~OutputFile() {
  if (!committed_) Discard();
}

void OutputFile::Discard() {
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

Status OutputFile::Create(const std::string& path, bool overwrite) {
  if (descriptor_ >= 0 || committed_) return Status::Fail("already created");
  path_ = path;
  overwrite_ = overwrite;
  if (!overwrite && Exists(path)) return Status::Fail("already exists");
  // A fresh name each try: O_EXCL never opens a file that someone else made.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary = TemporaryName(path);
    const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
      temporary_ = temporary;
      descriptor_ = descriptor;
      return Status::Ok();
    }
    if (errno != EEXIST) return Status::Fail("cannot create a file there: " + ErrorText(errno));
  }
  return Status::Fail("cannot create a file there: no free temporary name");
}

Status OutputFile::Write(const uint8_t* bytes, size_t length) {
  if (descriptor_ < 0) return Status::Fail("not open for writing");
  while (length > 0) {
    const ssize_t written = write(descriptor_, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const int error = written < 0 ? errno : ENOSPC;
      Discard();
      return Status::Fail("cannot write: " + ErrorText(error));
    }
    bytes += written;
    length -= static_cast<size_t>(written);
  }
  return Status::Ok();
}

Status OutputFile::Commit() {
  if (descriptor_ < 0) return Status::Fail("not open for writing");
  const int closed = close(descriptor_);
  descriptor_ = -1;
  Status status = closed == 0 ? Status::Ok() : Status::Fail("cannot write: " + ErrorText(errno));
  if (status.ok()) status = overwrite_ ? Replace() : PlaceWithoutReplacing();
  if (!status.ok()) {
    Discard();
    return status;
  }
  temporary_.clear();  // it has become the output
  committed_ = true;
  return status;
}

Status OutputFile::Replace() {
  if (rename(temporary_.c_str(), path_.c_str()) != 0) {
    return Status::Fail("cannot write: " + ErrorText(errno));
  }
  return Status::Ok();
}

Status OutputFile::PlaceWithoutReplacing() {
  // A hard link takes the name only if nobody has it; the temporary name is then dropped.
  if (link(temporary_.c_str(), path_.c_str()) == 0) {
    unlink(temporary_.c_str());
    return Status::Ok();
  }
  if (errno == EEXIST || Exists(path_)) return Status::Fail("already exists");
  // A file system without hard links: the check made by Create has to do.
  return Replace();
}

Status WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, bool overwrite) {
  OutputFile file;
  Status status = file.Create(path, overwrite);
  if (status.ok()) status = file.Write(bytes.data(), bytes.size());
  if (status.ok()) status = file.Commit();
  return status;
}

Status ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return Status::Fail("cannot open: " + ErrorText(errno));
  std::vector<uint8_t> content;
  uint8_t chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    content.insert(content.end(), chunk, chunk + got);
  }
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) return Status::Fail("cannot read: " + ErrorText(error));
  *bytes = std::move(content);
  return Status::Ok();
}

}  // namespace encoder
