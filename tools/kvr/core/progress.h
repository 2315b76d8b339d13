// The progress bar on stderr while many entries are extracted or converted: driven by the entry
// count and, within each entry, by the plug-ins' progress callbacks. Only on a terminal, and not
// with --quiet; elsewhere the bar is inert and nothing of it is printed. It fits the terminal's
// width, shortening its label and then leaving it out; on a terminal too narrow for any bar
// nothing is drawn.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "plugin_abi.h"

namespace kvr {

class ProgressBar {
 public:
  // A bar for `total` entries, labelled with `label` ("converting p.kvr"), on screen when `shown`.
  // `workers` is the number of threads that report entries (each with its own slot).
  ProgressBar(std::string label, size_t total, unsigned workers, bool shown);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Whether a bar belongs on stderr: stderr is a terminal, the user did not ask for quiet, and
  // there is more than one entry to go through.
  static bool Wanted(bool quiet, size_t total);

  // The callback to hand a plug-in, and the lData that says which worker's entry it reports on.
  // Calls reach the bar that is current; with none they do nothing. The answer is always 0.
  static ProgressCallback Callback();
  static LongPtr DataFor(unsigned worker) { return static_cast<LongPtr>(worker); }

  // One more entry is done (by `worker`).
  void EntryDone(unsigned worker);

  // Prints `line` (ending in a newline) on stderr with the bar taken away and put back after it.
  void PrintAbove(const std::string& line);

  // Takes the current bar, if any, off the screen for good: for a process about to end.
  static void ClearForGood();

 private:
  static int32_t PLUGIN_CALL OnProgress(int32_t nNum, int32_t nDenom, LongPtr lData);
  void Step(unsigned worker, int32_t num, int32_t denom);
  void Draw(bool force);
  void DrawLocked();
  void ClearLocked();

  std::string label_;
  size_t total_;
  unsigned workers_;
  std::atomic<bool> shown_;
  std::atomic<size_t> done_{0};
  std::unique_ptr<std::atomic<uint32_t>[]> partial_;  // per worker, in thousandths of an entry
  std::mutex mutex_;
  std::chrono::steady_clock::time_point lastDraw_;
  bool drawn_ = false;
};

}  // namespace kvr
