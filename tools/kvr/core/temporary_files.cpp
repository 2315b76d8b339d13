#include "core/temporary_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>

namespace kvr {

namespace {

struct Registry {
  std::mutex mutex;
  std::set<std::string> paths;
  bool closed = false;  // the final clean-up has run: nothing is created or moved any more
};

void RemoveAllAtExit() { RemoveAllTemporaryFilesForGood(); }

// Made on first use and never destroyed, so that exit handlers and the interrupt handler find it
// whole whenever they run.
Registry& TheRegistry() {
  static Registry* registry = [] {
    Registry* made = new Registry;
    std::atexit(RemoveAllAtExit);
    return made;
  }();
  return *registry;
}

}  // namespace

int CreateTemporaryFile(const std::string& path, mode_t mode) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  if (registry.closed) {
    errno = ECANCELED;
    return -1;
  }
  const bool added = registry.paths.insert(path).second;  // may throw: nothing is made yet
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0 && added) {
    const int error = errno;
    registry.paths.erase(path);
    errno = error;
  }
  return fd;
}

int RenameTemporaryFile(const std::string& path, const std::string& destination) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  if (registry.closed) return ECANCELED;
  if (rename(path.c_str(), destination.c_str()) != 0) return errno;
  registry.paths.erase(path);
  return 0;
}

int LinkTemporaryFile(const std::string& path, const std::string& destination) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  if (registry.closed) return ECANCELED;
  return link(path.c_str(), destination.c_str()) == 0 ? 0 : errno;
}

void RemoveTemporaryFile(const std::string& path) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  if (registry.paths.erase(path) != 0) unlink(path.c_str());
}

void RemoveAllTemporaryFilesForGood() {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  for (const std::string& path : registry.paths) unlink(path.c_str());
  registry.paths.clear();
  registry.closed = true;
}

}  // namespace kvr
