// The claim that an export keeps no state: calls made from several threads at once answer what
// they answer alone.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace load {

// One call, by its index in the mix, made on worker `worker` (0 for the lone run, 1 and up for
// the threads), and everything it hands back as a string to compare.
typedef std::function<std::string(size_t index, int worker)> Call;

// Runs each of `count` calls alone, then all of them from `threads` threads for `rounds` rounds,
// each thread in its own order, and returns how many answers differed from the lone ones. The
// lone answers are stored in `alone`.
int CountMismatches(size_t count, const Call& call, int threads, int rounds, std::vector<std::string>* alone);

}  // namespace load
