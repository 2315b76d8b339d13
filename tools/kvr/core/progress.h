// The progress bar on stderr while many entries are extracted or converted: driven by the count
// of entries done. Only on a terminal, and not with --quiet; elsewhere the bar is inert and
// nothing of it is printed. It fits the terminal's width, shortening its label and then leaving
// it out; on a terminal too narrow for any bar nothing is drawn.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

namespace kvr {

class ProgressBar {
 public:
  // A bar for `total` entries, labelled with `label` ("converting p.kvr"), on screen when `shown`.
  ProgressBar(std::string label, size_t total, bool shown);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Whether a bar belongs on stderr: stderr is a terminal, the user did not ask for quiet, and
  // there is more than one entry to go through.
  static bool Wanted(bool quiet, size_t total);

  // One more entry is done; any thread may say so.
  void EntryDone();

  // Prints `line` (ending in a newline) on stderr with the bar taken away and put back after it.
  void PrintAbove(const std::string& line);

  // Takes the current bar, if any, off the screen for good: for a process about to end.
  static void ClearForGood();

 private:
  void Draw(bool force);
  void DrawLocked();
  void ClearLocked();

  std::string label_;
  size_t total_;
  std::atomic<bool> shown_;
  std::atomic<size_t> done_{0};
  std::mutex mutex_;
  std::chrono::steady_clock::time_point lastDraw_;
  bool drawn_ = false;
};

}  // namespace kvr
