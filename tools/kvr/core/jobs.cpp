/*
 * Shares numbered entries among threads and hands on the results in index order. The same worker
 * routine runs on the calling thread and on up to jobs - 1 helpers: it takes the next index under
 * a mutex, works with the mutex released, then marks the entry done and reports the finished run
 * that starts at the first unreported one. That mutex also guards the first exception kept.
 */
#include "core/jobs.h"

#include <sched.h>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace kvr {

// The affinity mask is asked first, as it can be narrower than the machine; hardware_concurrency
// may return 0 for unknown.
unsigned ProcessorCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware == 0 ? 1 : hardware;
}

void RunJobs(size_t count, unsigned jobs, const std::function<void(size_t)>& work,
             const std::function<void(size_t)>& inOrder, Reporter& report) {
  if (jobs > count) jobs = static_cast<unsigned>(count);
  if (jobs <= 1) {
    for (size_t i = 0; i < count; ++i) {
      work(i);
      inOrder(i);
    }
    return;
  }
  // With 4 jobs the window is 8: entry 8 waits until entry 0 is reported, since 8 < 0 + 8 is
  // false.
  const size_t window = 2 * size_t{jobs};
  std::mutex mutex;
  std::condition_variable reportedMore;
  std::vector<bool> done(count, false);
  size_t next = 0;
  size_t reported = 0;
  std::exception_ptr failure;
  auto worker = [&] {
    try {
      std::unique_lock<std::mutex> lock(mutex);
      for (;;) {
        // The entry `reported` is always being worked on, so the wait ends.
        reportedMore.wait(lock, [&] { return failure != nullptr || next >= count || next < reported + window; });
        if (failure != nullptr || next >= count) return;
        const size_t i = next++;
        lock.unlock();
        work(i);
        lock.lock();
        // vector<bool> packs its flags into shared words, so they are written only with the mutex
        // held.
        done[i] = true;
        // inOrder runs under the mutex, which keeps its calls single and ordered; while it runs,
        // no thread can take an entry.
        const size_t before = reported;
        while (reported < count && done[reported]) inOrder(reported++);
        if (reported != before) reportedMore.notify_all();
      }
    } catch (...) {
      // Unwinding has already released the worker's own lock, so taking the mutex here cannot
      // deadlock.
      std::lock_guard<std::mutex> lock(mutex);
      if (failure == nullptr) failure = std::current_exception();
      reportedMore.notify_all();
    }
  };
  std::vector<std::thread> threads;
  try {
    threads.reserve(jobs - 1);
    for (unsigned number = 1; number < jobs; ++number) threads.emplace_back(worker);
  } catch (const std::exception& error) {  // std::system_error, std::bad_alloc: no more threads
    try {
      report.Note("started " + std::to_string(threads.size() + 1) + " of " + std::to_string(jobs) + " jobs (" +
                  error.what() + "); they do the work of all");
    } catch (const std::bad_alloc&) {  // the work goes on unannounced
    }
  }
  worker();
  // The workers hold references to this function's locals, so all are joined before it returns or
  // throws.
  for (std::thread& thread : threads) thread.join();
  if (failure != nullptr) std::rethrow_exception(failure);
}

}  // namespace kvr
