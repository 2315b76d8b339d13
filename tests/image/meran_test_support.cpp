/*
 * Logs each progress call and answers 1 on the call whose zero-based index equals stopAt,
 * otherwise 0.
 */
#include "meran_test_support.h"

namespace meran_test {

int32_t PLUGIN_CALL RecordProgress(int32_t nNum, int32_t nDenom, LongPtr lData) {
  ProgressLog* log = ldata::As<ProgressLog>(lData);
  if (nDenom != 2) log->badArguments = true;
  log->calls.push_back(nNum);
  return static_cast<int>(log->calls.size()) - 1 == log->stopAt ? 1 : 0;
}

}  // namespace meran_test
