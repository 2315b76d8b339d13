// A native shared library of a plug-in as a host loads it: dlopen, its exports found by name,
// and the blocks it hands over read and freed through the block operations it exports.
#pragma once

#include <dlfcn.h>

#include <cstdint>

#include "kvr_fixtures.h"
#include "plugin_abi.h"

namespace dlopen_host {

class Library {
 public:
  explicit Library(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  void* handle() const { return handle_; }
  template <typename F>
  F Find(const char* name) const {
    return reinterpret_cast<F>(dlsym(handle_, name));
  }

  // The bytes of a block the library handed over, through its own block operations; the block
  // is freed. Empty when the library lacks them.
  fixtures::Bytes Take(HLOCAL block) const {
    const auto lock = Find<void* (*)(HLOCAL)>("HostBlockLock");
    const auto unlock = Find<void (*)(HLOCAL)>("HostBlockUnlock");
    const auto size = Find<uint32_t (*)(HLOCAL)>("HostBlockSize");
    const auto free = Find<void (*)(HLOCAL)>("HostBlockFree");
    if (!lock || !unlock || !size || !free) return {};
    const uint8_t* bytes = static_cast<const uint8_t*>(lock(block));
    fixtures::Bytes copy(bytes, bytes + size(block));
    unlock(block);
    free(block);
    return copy;
  }

 private:
  void* handle_;
};

}  // namespace dlopen_host
