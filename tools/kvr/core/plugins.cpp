/*
 * Loads the two plug-in libraries, binds their exports to function pointers and owns the blocks
 * they return. Load runs each library through Open, its own Find calls and Complete; missing names
 * gather in one list, so a single message can report them together. A HostBlock pairs a handle
 * with the operations of its library, and these pointers work only while that library is loaded,
 * so blocks must go before Plugins is destroyed.
 */
#include "core/plugins.h"

#include <dlfcn.h>
#include <unistd.h>

#include <limits>
#include <vector>

namespace kvr {

// Frees the block held so far, then empties `other`, so that only one object ever frees the
// handle. The move constructor comes here too, with members already null, and Release then does
// nothing.
HostBlock& HostBlock::operator=(HostBlock&& other) noexcept {
  if (this != &other) {
    Release();
    ops_ = other.ops_;
    handle_ = other.handle_;
    data_ = other.data_;
    size_ = other.size_;
    other.ops_ = nullptr;
    other.handle_ = nullptr;
    other.data_ = nullptr;
    other.size_ = 0;
  }
  return *this;
}

bool HostBlock::Take(const BlockOps* ops, HLOCAL handle) {
  Release();
  ops_ = ops;
  handle_ = handle;
  data_ = static_cast<const uint8_t*>(ops->lock(handle));
  // Release sees the null data_ and skips the unlock, but still frees the handle.
  if (data_ == nullptr) {
    Release();
    return false;
  }
  size_ = ops->size(handle);
  return true;
}

void HostBlock::Release() {
  if (handle_ != nullptr) {
    // Unlocking comes before freeing, and only for a block whose lock succeeded.
    if (data_ != nullptr) ops_->unlock(handle_);
    ops_->free(handle_);
  }
  ops_ = nullptr;
  handle_ = nullptr;
  data_ = nullptr;
  size_ = 0;
}

std::string PluginLibrary::Info(int32_t index) const {
  char text[256] = {};
  // The callee is told 255 of the 256 zeroed bytes, which leaves a terminator behind a text of
  // full length.
  const int32_t copied = getPluginInfo(index, text, static_cast<int32_t>(sizeof text - 1));
  if (copied <= 0) return std::string();
  return std::string(text);
}

namespace {

// dlsym's answer as the function type the boundary gives it.
template <typename F>
bool Find(void* handle, const char* name, F* out, std::vector<std::string>* missing) {
  *out = reinterpret_cast<F>(dlsym(handle, name));
  if (*out == nullptr) missing->push_back(name);
  return *out != nullptr;
}

bool Open(const std::string& folder, const char* file, const char* code, PluginLibrary* library,
          std::vector<std::string>* missing, std::string* error) {
  library->path = folder + "/" + file;
  library->handle = dlopen(library->path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library->handle == nullptr) {
    const char* why = dlerror();
    *error = "cannot load " + library->path + ": " + (why != nullptr ? why : "unknown error");
    return false;
  }
  Find(library->handle, "GetPluginInfo", &library->getPluginInfo, missing);
  Find(library->handle, "IsSupported", &library->isSupported, missing);
  Find(library->handle, "HostBlockLock", &library->blocks.lock, missing);
  Find(library->handle, "HostBlockUnlock", &library->blocks.unlock, missing);
  Find(library->handle, "HostBlockSize", &library->blocks.size, missing);
  Find(library->handle, "HostBlockFree", &library->blocks.free, missing);
  // The kind is checked before missing exports are reported, so a wrong library is named as such.
  // Without GetPluginInfo the check is skipped, and Complete reports the missing name.
  if (library->getPluginInfo != nullptr && library->Info(0) != code) {
    *error = library->path + " is not a plug-in of kind " + code;
    return false;
  }
  return true;
}

bool Complete(const PluginLibrary& library, const std::vector<std::string>& missing, std::string* error) {
  if (missing.empty()) return true;
  *error = library.path + " lacks the export";
  if (missing.size() > 1) *error += "s";
  for (size_t i = 0; i < missing.size(); ++i) *error += (i == 0 ? " " : ", ") + missing[i];
  return false;
}

}  // namespace

bool Plugins::Load(const std::string& folder, std::string* error) {
  std::vector<std::string> missing;
  // A failed step leaves the handles already opened in place; the destructor closes them.
  if (!Open(folder, "libmeran.so", "00IN", &meran, &missing, error)) return false;
  Find(meran.handle, "GetPictureInfo", &meran.getPictureInfo, &missing);
  Find(meran.handle, "GetPicture", &meran.getPicture, &missing);
  if (!Complete(meran, missing, error)) return false;

  // `missing` is empty again here, since Complete has passed for the first library.
  if (!Open(folder, "libtobek.so", "00AM", &tobek, &missing, error)) return false;
  Find(tobek.handle, "GetArchiveInfo", &tobek.getArchiveInfo, &missing);
  Find(tobek.handle, "GetFile", &tobek.getFile, &missing);
  return Complete(tobek, missing, error);
}

Plugins::~Plugins() {
  if (meran.handle != nullptr) dlclose(meran.handle);
  if (tobek.handle != nullptr) dlclose(tobek.handle);
}

std::string ProgramFolder() {
  std::vector<char> path(4096);
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return ".";
  // readlink writes no terminator, so the length comes from its result.
  std::string self(path.data(), static_cast<size_t>(n));
  const size_t slash = self.rfind('/');
  if (slash == std::string::npos) return ".";
  // "/opt/kvr/tool" gives "/opt/kvr", while "/tool" has its slash at 0 and gives "/" rather than
  // an empty string.
  return slash == 0 ? "/" : self.substr(0, slash);
}

bool FitsLongPtr(uint64_t value) {
  // Compared unsigned, so a value above the signed maximum is refused instead of turning negative.
  return value <= static_cast<uint64_t>(std::numeric_limits<LongPtr>::max());
}

}  // namespace kvr
