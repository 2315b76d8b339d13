/*
 * Keeps targets in one mutex-guarded table and uses a target's index there as its number.
 */
#include "ldata_registry.h"

#include <mutex>
#include <vector>

namespace ldata {

namespace {
std::mutex gMutex;
std::vector<void*> gTargets;
}  // namespace

int32_t Register(void* target) {
  std::lock_guard<std::mutex> lock(gMutex);
  gTargets.push_back(target);
  return static_cast<int32_t>(gTargets.size() - 1);
}

void* Find(int32_t id) {
  std::lock_guard<std::mutex> lock(gMutex);
  if (id < 0 || static_cast<size_t>(id) >= gTargets.size()) return nullptr;
  return gTargets[static_cast<size_t>(id)];
}

void Release(int32_t id) {
  std::lock_guard<std::mutex> lock(gMutex);
  // The slot is emptied, not erased, so other ids keep their places and a released number is not
  // given out again.
  if (id >= 0 && static_cast<size_t>(id) < gTargets.size()) gTargets[static_cast<size_t>(id)] = nullptr;
}

}  // namespace ldata
