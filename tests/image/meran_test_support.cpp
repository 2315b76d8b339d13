#include "meran_test_support.h"

#include "ldata_registry.h"

namespace meran_test {

int32_t Register(ProgressLog* log) { return ldata::Register(log); }

void Unregister(int32_t id) { ldata::Release(id); }

int32_t PLUGIN_CALL RecordProgress(int32_t nNum, int32_t nDenom, int32_t lData) {
  ProgressLog* log = static_cast<ProgressLog*>(ldata::Find(lData));
  if (nDenom != 2) log->badArguments = true;
  log->calls.push_back(nNum);
  return static_cast<int>(log->calls.size()) - 1 == log->stopAt ? 1 : 0;
}

}  // namespace meran_test
