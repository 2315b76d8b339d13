// Memory for the quantiser that cannot run out under it. libimagequant does not check every
// allocation it makes: when one fails deep inside a quantisation it crashes (a 2048 x 2048
// picture under a memory limit of 56 or 64 MiB did, with SIGSEGV). So it takes its memory
// through QuantiserMalloc and QuantiserFree, and each quantisation holds a reserve of address
// space, untouched, while it runs: when an allocation fails, a reserve is given back to the
// system and the allocation is tried again, so that the quantisation goes on. A quantisation
// whose reserve cannot be had is refused before it starts, as out of memory.
//
// libgomp, which runs a quantisation's threads, ends the whole process when it cannot start one,
// so a quantisation takes more than one thread only when their stacks and heaps can be had, and
// they are started before the quantiser takes any memory.
#pragma once

#include <cstddef>

namespace encoder {

// The allocator handed to libimagequant (liq_attr_create_with_allocator).
void* QuantiserMalloc(size_t size);
void QuantiserFree(void* block);

class QuantiserReserve {
 public:
  // Reserves what a quantisation of `pixels` pixels takes at most, and holds it until the
  // reserve goes or an allocation needs it; and starts the calling thread's OpenMP threads for
  // a quantisation on `threads` threads, when their stacks can be had (else it is to run on one).
  QuantiserReserve(size_t pixels, unsigned threads);
  ~QuantiserReserve();
  QuantiserReserve(const QuantiserReserve&) = delete;
  QuantiserReserve& operator=(const QuantiserReserve&) = delete;

  // False when the reserve could not be had: the quantisation must not start.
  bool held() const { return held_; }
  // The threads the quantisation may take: those asked for, or 1 when their stacks could not be
  // had (0, the calling thread's OpenMP setting, stays 0).
  unsigned threads() const { return threads_; }

  // The address space reserved for a quantisation of `pixels` pixels. Measured through a counting
  // allocator, the most libimagequant holds at once is 68 to 70 bytes a pixel up to a megapixel
  // and 144 MB for 2048 x 2048 (its histogram stops growing), whatever the palette, dithering and
  // number of threads.
  static size_t ReserveFor(size_t pixels);

 private:
  void* block_ = nullptr;
  size_t size_ = 0;
  bool held_ = false;
  unsigned threads_ = 1;
  QuantiserReserve* next_ = nullptr;
  QuantiserReserve* previous_ = nullptr;
  friend void* QuantiserMalloc(size_t size);
};

}  // namespace encoder
