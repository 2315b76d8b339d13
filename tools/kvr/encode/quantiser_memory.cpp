#include "encode/quantiser_memory.h"

#include <omp.h>
#include <pthread.h>
#include <sys/mman.h>

#include <cstdlib>
#include <mutex>

namespace encoder {

namespace {

constexpr size_t kMiB = size_t{1} << 20;
constexpr size_t kReserveBase = kMiB;          // what any quantisation holds
constexpr size_t kReservePerPixel = 72;
constexpr size_t kLargestReserve = 160 * kMiB;  // above the 144 MB of 2048 x 2048

// The reserves held, linked through the reserves themselves, so that giving one back allocates
// nothing.
std::mutex gMutex;
QuantiserReserve* gHeld = nullptr;

void* MapUntouched(size_t size) {
  void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

// The stack size of a thread libgomp starts: that of any new thread.
size_t ThreadStackSize() {
  pthread_attr_t attributes;
  size_t size = 8 * kMiB;
  if (pthread_getattr_default_np(&attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
  }
  return size;
}

// The address space a thread's heap takes in the C library, reserved at its first allocation.
constexpr size_t kThreadHeap = 64 * kMiB;

// Whether `threads` more threads could be had now: a stack each, and a heap each, which a thread
// started first may take while the next is started.
bool ThreadsAvailable(int threads) {
  if (threads <= 0) return true;
  const size_t size = static_cast<size_t>(threads) * (ThreadStackSize() + kThreadHeap);
  void* block = MapUntouched(size);
  if (block == nullptr) return false;
  munmap(block, size);
  return true;
}

}  // namespace

size_t QuantiserReserve::ReserveFor(size_t pixels) {
  const size_t reserve = kReserveBase + kReservePerPixel * pixels;  // pixels: at most 2048 x 2048
  return reserve < kLargestReserve ? reserve : kLargestReserve;
}

QuantiserReserve::QuantiserReserve(size_t pixels, unsigned threads) : size_(ReserveFor(pixels)) {
  block_ = MapUntouched(size_);
  if (block_ == nullptr) return;
  held_ = true;
  threads_ = threads <= 1 ? threads : 1;
  if (threads > 1 && ThreadsAvailable(static_cast<int>(threads) - 1)) {
    // libgomp starts a thread team's threads at its first parallel region and keeps them for
    // the later ones of this thread: started here, right after their room was seen to be there,
    // they are not started later, when the quantiser's memory may have taken it.
#pragma omp parallel num_threads(static_cast<int>(threads))
    {
    }
    threads_ = threads;
  }
  std::lock_guard<std::mutex> lock(gMutex);
  next_ = gHeld;
  if (gHeld != nullptr) gHeld->previous_ = this;
  gHeld = this;
}

QuantiserReserve::~QuantiserReserve() {
  if (!held_) return;
  std::lock_guard<std::mutex> lock(gMutex);
  if (block_ != nullptr) munmap(block_, size_);
  if (previous_ != nullptr) previous_->next_ = next_;
  if (next_ != nullptr) next_->previous_ = previous_;
  if (gHeld == this) gHeld = next_;
}

void* QuantiserMalloc(size_t size) {
  for (;;) {
    void* block = std::malloc(size);
    if (block != nullptr) return block;
    // Out of memory: a reserve, any one (the memory is the process's), goes back to the system.
    std::lock_guard<std::mutex> lock(gMutex);
    QuantiserReserve* reserve = gHeld;
    while (reserve != nullptr && reserve->block_ == nullptr) reserve = reserve->next_;
    if (reserve == nullptr) return nullptr;  // none left: the quantiser has its say
    munmap(reserve->block_, reserve->size_);
    reserve->block_ = nullptr;
  }
}

void QuantiserFree(void* block) { std::free(block); }

}  // namespace encoder
