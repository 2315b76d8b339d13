// --jobs: entries worked on by parallel threads, their results taken in entry order. The plug-ins
// keep no state, so concurrent calls into them are safe.
#pragma once

#include <cstddef>
#include <functional>

namespace kvr {

// The number of processors this process may run on; at least 1.
unsigned ProcessorCount();

// Calls work(index, worker) for every index below `count` on up to `jobs` threads (`worker` is
// the thread's number, below `jobs`; with one job everything runs on the calling thread). After
// each, inOrder(index) is called for every index whose work and whose predecessors' work are
// done, in order of index and never two at a time, so results can be reported as they come yet
// in a fixed order.
void RunJobs(size_t count, unsigned jobs, const std::function<void(size_t index, unsigned worker)>& work,
             const std::function<void(size_t index)>& inOrder);

}  // namespace kvr
