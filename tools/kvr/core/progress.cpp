#include "core/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

namespace kvr {

namespace {

// The bar the plug-ins' callbacks report to; one at a time. The mutex keeps a bar from going
// while the interrupt handler clears it.
std::atomic<ProgressBar*> gCurrent{nullptr};
std::mutex gCurrentMutex;

constexpr auto kRedrawInterval = std::chrono::milliseconds(50);

// The width of the terminal on stderr; 80 when it does not say.
unsigned TerminalColumns() {
  struct winsize size;
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// The columns `text` takes at most: one for each ASCII character, two for any other character
// (a wide one takes two), so that what is measured never runs past the line.
size_t ColumnsOf(const std::string& text) {
  size_t columns = 0;
  for (unsigned char c : text) {
    if (c < 0x80) {
      ++columns;
    } else if ((c & 0xC0) != 0x80) {
      columns += 2;  // the lead byte of a character of several bytes
    }
  }
  return columns;
}

// `text` cut, at a character's boundary, to at most `columns` columns.
std::string CutToColumns(const std::string& text, size_t columns) {
  std::string cut;
  for (size_t i = 0; i < text.size();) {
    size_t length = 1;
    while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) ++length;
    const std::string character = text.substr(i, length);
    if (ColumnsOf(cut) + ColumnsOf(character) > columns) break;
    cut += character;
    i += length;
  }
  return cut;
}

// The least bar drawn: "[" four cells "]".
constexpr size_t kLeastCells = 4;
// A label cut to fewer columns than this is left out.
constexpr size_t kLeastLabel = 8;

// The bar's line for `done` of `total` entries, `thousandths` of an entry each done in all, on a
// terminal of `columns` columns: "LABEL [####....] 3/7", at most columns - 1 wide; the label is
// cut or left out where the line would not fit, and the line is empty where no bar of four cells
// fits.
std::string ProgressLine(const std::string& label, size_t done, size_t total, uint64_t thousandths,
                         unsigned columns) {
  // The line stays below the last column, so that the cursor never wraps onto a new line.
  const size_t room = columns > 0 ? columns - 1 : 0;
  const std::string count = " " + std::to_string(done) + "/" + std::to_string(total);
  const size_t fixed = 2 + count.size();  // the brackets and the count
  if (room < fixed + kLeastCells) return std::string();
  std::string shown = label;
  if (ColumnsOf(shown) + 1 + fixed + kLeastCells > room) {
    shown = room >= fixed + kLeastCells + 1 + kLeastLabel ? CutToColumns(label, room - fixed - kLeastCells - 1) : "";
  }
  const size_t cells = room - fixed - (shown.empty() ? 0 : ColumnsOf(shown) + 1);
  const uint64_t whole = uint64_t{total} * 1000;
  const uint64_t part = thousandths > whole ? whole : thousandths;
  const size_t filled = whole == 0 ? cells : static_cast<size_t>(part * cells / whole);
  std::string line = shown.empty() ? "[" : shown + " [";
  line.append(filled, '#');
  line.append(cells - filled, '.');
  return line + "]" + count;
}

}  // namespace

ProgressBar::ProgressBar(std::string label, size_t total, unsigned workers, bool shown)
    : label_(std::move(label)),
      total_(total),
      workers_(workers == 0 ? 1 : workers),
      shown_(shown),
      partial_(new std::atomic<uint32_t>[workers_]) {
  for (unsigned i = 0; i < workers_; ++i) partial_[i] = 0;
  {
    std::lock_guard<std::mutex> current(gCurrentMutex);
    gCurrent = this;
  }
  Draw(true);
}

ProgressBar::~ProgressBar() {
  std::lock_guard<std::mutex> current(gCurrentMutex);
  gCurrent = nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  if (shown_ && drawn_) {
    DrawLocked();  // the final count, then the line is given back
    ClearLocked();
  }
}

void ProgressBar::ClearForGood() {
  std::lock_guard<std::mutex> current(gCurrentMutex);
  ProgressBar* bar = gCurrent.load();
  if (bar == nullptr) return;
  std::lock_guard<std::mutex> lock(bar->mutex_);
  if (bar->shown_ && bar->drawn_) bar->ClearLocked();
  bar->shown_ = false;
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
  if (!shown_ || (!force && drawn_ && std::chrono::steady_clock::now() - lastDraw_ < kRedrawInterval)) return;
  DrawLocked();
}

void ProgressBar::DrawLocked() {
  const size_t done = done_.load();
  uint64_t thousandths = uint64_t{done} * 1000;
  for (unsigned i = 0; i < workers_; ++i) thousandths += partial_[i].load();
  const std::string line = ProgressLine(label_, done, total_, thousandths, TerminalColumns());
  if (line.empty()) {  // no room for a bar: none is drawn, and none is left to clear
    if (drawn_) ClearLocked();
    return;
  }
  std::fputs(("\r" + line + "\033[K").c_str(), stderr);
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
