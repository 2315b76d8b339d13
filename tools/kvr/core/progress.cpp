#include "core/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

namespace kvr {

namespace {

// The bar that is on the screen, if any; one at a time. The mutex keeps a bar from going while
// the interrupt handler clears it.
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

// The bar's line for `done` of `total` entries on a terminal of `columns` columns: "LABEL [####....] 3/7", at most columns - 1 wide; the label is
// cut or left out where the line would not fit, and the line is empty where no bar of four cells
// fits.
std::string ProgressLine(const std::string& label, size_t done, size_t total, unsigned columns) {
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
  const size_t part = done > total ? total : done;
  const size_t filled = total == 0 ? cells : static_cast<size_t>(uint64_t{part} * cells / total);
  std::string line = shown.empty() ? "[" : shown + " [";
  line.append(filled, '#');
  line.append(cells - filled, '.');
  return line + "]" + count;
}

}  // namespace

ProgressBar::ProgressBar(std::string label, size_t total, bool shown)
    : label_(std::move(label)), total_(total), shown_(shown) {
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

void ProgressBar::EntryDone() {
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
  const std::string line = ProgressLine(label_, done_.load(), total_, TerminalColumns());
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
