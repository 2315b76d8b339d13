/*
 * Takes the answer of each call alone first, then has the threads repeat the calls and compare
 * with those answers, which are only read by then.
 */
#include "load.h"

#include <atomic>
#include <thread>

#include "platform_testing.h"

namespace load {

int CountMismatches(size_t count, const Call& call, int threads, int rounds, std::vector<std::string>* alone) {
  alone->clear();
  for (size_t k = 0; k < count; ++k) alone->push_back(call(k, 0));
  std::atomic<int> mismatches{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < count; ++i) {
          // With count 5 in round 0, thread 0 goes 0, 2, 4, 1, 3 and thread 1 goes 3, 0, 2, 4, 1,
          // so different calls can overlap.
          const size_t k = (i * 7 + static_cast<size_t>(t) * 13 + static_cast<size_t>(round)) % count;
          if (call(k, t + 1) != (*alone)[k]) ++mismatches;
          PortableResetCalls();  // the per-thread record of calls would otherwise grow
        }
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  return mismatches.load();
}

}  // namespace load
