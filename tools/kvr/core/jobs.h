// --jobs: entries worked on by parallel threads, their results taken in entry order. libkvr
// keeps no state, and an open pack may be read from several threads at once.
#pragma once

#include <cstddef>
#include <functional>

#include "core/report.h"

namespace kvr {

// The number of processors this process may run on; at least 1.
unsigned ProcessorCount();

// Calls work(index) for every index below `count` on up to `jobs` threads (with one job
// everything runs on the calling thread). After
// each, inOrder(index) is called for every index whose work and whose predecessors' work are
// done, in order of index and never two at a time, so results can be reported as they come yet
// in a fixed order. Work runs at most 2 × jobs entries ahead of the last one reported, so that
// what waits to be reported (a picture for a pack, a thumbnail for a sheet) stays a few entries'
// worth, however slow one entry is.
//
// A thread that cannot be started leaves its share to those that could, the calling thread at
// least, and `report` notes it. An exception from work or inOrder on any thread stops the
// handing out of entries; once every thread has ended, it is thrown again on the calling thread.
void RunJobs(size_t count, unsigned jobs, const std::function<void(size_t index)>& work,
             const std::function<void(size_t index)>& inOrder, Reporter& report);

}  // namespace kvr
