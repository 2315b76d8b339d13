#include "meran_test_support.h"

#include <mutex>

namespace meran_test {

namespace {
std::mutex gLogsMutex;
std::vector<ProgressLog*> gLogs;
}  // namespace

int32_t Register(ProgressLog* log) {
  std::lock_guard<std::mutex> lock(gLogsMutex);
  gLogs.push_back(log);
  return static_cast<int32_t>(gLogs.size() - 1);
}

void Unregister(int32_t id) {
  std::lock_guard<std::mutex> lock(gLogsMutex);
  gLogs.at(static_cast<size_t>(id)) = nullptr;
}

int32_t PLUGIN_CALL RecordProgress(int32_t nNum, int32_t nDenom, int32_t lData) {
  ProgressLog* log;
  {
    std::lock_guard<std::mutex> lock(gLogsMutex);
    log = gLogs.at(static_cast<size_t>(lData));
  }
  if (nDenom != 2) log->badArguments = true;
  log->calls.push_back(nNum);
  return static_cast<int>(log->calls.size()) - 1 == log->stopAt ? 1 : 0;
}

}  // namespace meran_test
