#include "core/jobs.h"

#include <sched.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace kvr {

unsigned ProcessorCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware == 0 ? 1 : hardware;
}

void RunJobs(size_t count, unsigned jobs, const std::function<void(size_t, unsigned)>& work,
             const std::function<void(size_t)>& inOrder) {
  if (jobs > count) jobs = static_cast<unsigned>(count);
  if (jobs <= 1) {
    for (size_t i = 0; i < count; ++i) {
      work(i, 0);
      inOrder(i);
    }
    return;
  }
  std::atomic<size_t> next{0};
  std::mutex mutex;
  std::vector<bool> done(count, false);
  size_t reported = 0;
  auto worker = [&](unsigned number) {
    for (size_t i = next++; i < count; i = next++) {
      work(i, number);
      std::lock_guard<std::mutex> lock(mutex);
      done[i] = true;
      while (reported < count && done[reported]) inOrder(reported++);
    }
  };
  std::vector<std::thread> threads;
  for (unsigned number = 1; number < jobs; ++number) threads.emplace_back(worker, number);
  worker(0);
  for (std::thread& thread : threads) thread.join();
}

}  // namespace kvr
