#include "core/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

namespace kvr {

namespace {

// The bar the plug-ins' callbacks report to; one at a time.
std::atomic<ProgressBar*> gCurrent{nullptr};

constexpr auto kRedrawInterval = std::chrono::milliseconds(50);

unsigned TerminalColumns() {
  struct winsize size;
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col >= 20) return size.ws_col;
  return 80;
}

}  // namespace

ProgressBar::ProgressBar(std::string label, size_t total, unsigned workers, bool shown)
    : label_(std::move(label)),
      total_(total),
      workers_(workers == 0 ? 1 : workers),
      shown_(shown),
      partial_(new std::atomic<uint32_t>[workers_]) {
  for (unsigned i = 0; i < workers_; ++i) partial_[i] = 0;
  gCurrent = this;
  Draw(true);
}

ProgressBar::~ProgressBar() {
  gCurrent = nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  if (shown_ && drawn_) {
    DrawLocked();  // the final count, then the line is given back
    ClearLocked();
  }
}

bool ProgressBar::Wanted(bool quiet, size_t total) {
  return !quiet && total > 1 && isatty(STDERR_FILENO) == 1;
}

ProgressCallback ProgressBar::Callback() { return &ProgressBar::OnProgress; }

int32_t PLUGIN_CALL ProgressBar::OnProgress(int32_t nNum, int32_t nDenom, LongPtr lData) {
  ProgressBar* bar = gCurrent.load();
  if (bar != nullptr) bar->Step(static_cast<unsigned>(lData), nNum, nDenom);
  return 0;
}

void ProgressBar::Step(unsigned worker, int32_t num, int32_t denom) {
  if (worker >= workers_ || denom <= 0 || num < 0) return;
  const int32_t clamped = num > denom ? denom : num;
  partial_[worker] = static_cast<uint32_t>(int64_t{clamped} * 1000 / denom);
  Draw(false);
}

void ProgressBar::EntryDone(unsigned worker) {
  if (worker < workers_) partial_[worker] = 0;
  ++done_;
  Draw(done_.load() == total_);
}

void ProgressBar::PrintAbove(const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (shown_ && drawn_) ClearLocked();
  std::fputs(line.c_str(), stderr);
  if (shown_) DrawLocked();
}

void ProgressBar::Draw(bool force) {
  if (!shown_) return;
  std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
  if (force) {
    lock.lock();
  } else if (!lock.try_lock()) {
    return;  // another thread is drawing; the next step draws again
  }
  if (!force && drawn_ && std::chrono::steady_clock::now() - lastDraw_ < kRedrawInterval) return;
  DrawLocked();
}

void ProgressBar::DrawLocked() {
  const size_t done = done_.load();
  uint64_t thousandths = uint64_t{done} * 1000;
  for (unsigned i = 0; i < workers_; ++i) thousandths += partial_[i].load();
  const uint64_t whole = uint64_t{total_} * 1000;
  if (thousandths > whole) thousandths = whole;
  const std::string count = " " + std::to_string(done) + "/" + std::to_string(total_);
  const unsigned columns = TerminalColumns();
  const size_t fixed = label_.size() + count.size() + 4;
  const size_t width = columns > fixed + 10 ? columns - fixed - 1 : 10;
  const size_t filled = whole == 0 ? width : static_cast<size_t>(thousandths * width / whole);
  std::string line = "\r" + label_ + " [";
  line.append(filled, '#');
  line.append(width - filled, '.');
  line += "]" + count;
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  drawn_ = true;
  lastDraw_ = std::chrono::steady_clock::now();
}

void ProgressBar::ClearLocked() {
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  drawn_ = false;
}

}  // namespace kvr
