#include "core/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "core/paths.h"
#include "core/report.h"
#include "core/temporary_files.h"

namespace kvr {

namespace {

const char kExistsMessage[] = "exists; add --force to replace it";

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// A name beside `path` that no other writer of this process or another picks: ".NAME.kvr-PID-N",
// NAME cut short where the whole would pass the longest name a folder holds (255 bytes here), so
// that an output of any name that folder takes has a temporary name too.
std::string TemporaryNameFor(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  const std::string folder = FolderOf(path);
  long longest = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  if (longest <= 0) longest = 255;
  const std::string suffix = ".kvr-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  std::string name = BaseName(path);
  const size_t room = static_cast<size_t>(longest) - 1 - suffix.size();  // the dot, then the suffix
  if (name.size() > room) name.resize(room);
  return JoinPath(folder, "." + name + suffix);
}

// The permission bits of the regular file at `path`, which a file that replaces it keeps; false
// when there is none (a new file takes 0666 less the umask).
bool PermissionsToKeep(const std::string& path, mode_t* mode) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  *mode = info.st_mode & 0777;
  return true;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) RemoveTemporaryFile(temporary_);
  temporary_.clear();
}

Status OutputFile::Open(const std::string& path, bool replace) {
  Discard();
  path_ = path;
  replace_ = replace;
  if (!replace && Exists(path)) return Status::Fail(kExistsMessage);
  mode_t kept = 0;
  const bool keep = replace && PermissionsToKeep(path, &kept);
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary_ = TemporaryNameFor(path);
    fd = CreateTemporaryFile(temporary_, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int error = errno;
    temporary_.clear();
    return FromErrno("cannot create", error);
  }
  if (keep && fchmod(fd, kept) != 0) {
    const int error = errno;
    close(fd);
    Discard();
    return FromErrno("cannot create", error);
  }
  stream_ = fdopen(fd, "wb");
  if (stream_ == nullptr) {
    const int error = errno;
    close(fd);
    Discard();
    return FromErrno("cannot create", error);
  }
  return Status::Ok();
}

Status OutputFile::Abandon(Status status) {
  Discard();
  return status;
}

Status OutputFile::RenameIntoPlace() {
  const int error = RenameTemporaryFile(temporary_, path_);
  if (error != 0) return Abandon(FromErrno("cannot write", error));
  temporary_.clear();
  return Status::Ok();
}

Status OutputFile::Commit() {
  if (stream_ == nullptr) return Status::Fail("nothing to write");
  const bool flushed = std::fflush(stream_) == 0 && !std::ferror(stream_);
  int error = errno;
  const bool closed = std::fclose(stream_) == 0;
  if (flushed) error = errno;
  stream_ = nullptr;
  if (!flushed || !closed) return Abandon(FromErrno("cannot write", error));
  if (replace_) return RenameIntoPlace();
  // A hard link never replaces what is there; a file system without them gets a check and a
  // rename instead.
  error = LinkTemporaryFile(temporary_, path_);
  if (error == 0) return Abandon(Status::Ok());  // the temporary name goes
  if (error == EEXIST) return Abandon(Status::Fail(kExistsMessage));
  if (error != EPERM && error != EOPNOTSUPP && error != EXDEV && error != EMLINK) {
    return Abandon(FromErrno("cannot write", error));
  }
  if (Exists(path_)) return Abandon(Status::Fail(kExistsMessage));
  return RenameIntoPlace();
}

Status OutputFile::Write(const void* data, size_t size) {
  if (stream_ == nullptr) return Status::Fail("nothing to write");
  if (size > 0 && std::fwrite(data, 1, size, stream_) != size) return Abandon(FromErrno("cannot write", errno));
  return Status::Ok();
}

Status WriteWholeFile(const std::string& path, const void* data, size_t size, bool replace) {
  OutputFile file;
  Status status = file.Open(path, replace);
  if (status.ok()) status = file.Write(data, size);
  if (!status.ok()) return status;
  return file.Commit();
}

namespace {

// Creates `path` and the folders above it; on failure `failed` names the one that could not be made.
int MakeFolderChain(const std::string& path, std::string* failed) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return 0;
    *failed = path;
    return ENOTDIR;
  }
  const std::string parent = FolderOf(path);
  if (!parent.empty() && parent != path) {
    const int error = MakeFolderChain(parent, failed);
    if (error != 0) return error;
  }
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
    *failed = path;
    return errno;
  }
  return 0;
}

}  // namespace

Status MakeFolders(const std::string& path) {
  if (path.empty()) return Status::Ok();  // the working folder
  std::string failed;
  const int error = MakeFolderChain(path, &failed);
  if (error == 0) return Status::Ok();
  if (error == ENOTDIR && failed != path) return Status::Fail("cannot create folder: " + failed + " is not a folder");
  if (error == ENOTDIR) return Status::Fail("cannot create folder: a file of that name is in the way");
  return FromErrno(failed == path ? "cannot create folder" : "cannot create folder " + failed, error);
}

}  // namespace kvr
