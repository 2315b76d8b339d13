// Widening rows of direct-colour pixels (big-endian 15-bit words) to 24-bit BGR, the hot loop of
// direct-colour decoding. Plain logic; a vector path where the processor has one.
#pragma once

#include <cstddef>
#include <cstdint>

// A row function writes `width` pixels of three bytes each (blue, green, red) at `out` from the
// `width` colour words at `in`: exactly 3 × width bytes. `in` and `out` do not overlap; `out`
// may have any alignment.
typedef void (*DirectRowFunction)(const uint8_t* in, uint8_t* out, uint32_t width);

// Pictures whose bitmap is at least this large (from about 1672 × 1672) are written with
// streaming stores, which go to memory without first reading each line into the caches; smaller
// ones with ordinary stores, so that a bitmap that fits a last-level cache is still there when
// the host reads it. Chosen with bench/meran_bench.cpp's direct_rows benchmarks (streaming time /
// ordinary time, bottom-up rows into a new zero-filled block, medians of three runs): into a
// block just zero-filled by the heap, and so in the caches, streaming costs 1.18-1.36x from 0.19
// to 6 MiB and is about even at 9 and 12 MiB (0.77x, 1.09x); into a block in no cache, as 32-bit
// Windows hands out large blocks, it wins from 0.75 MiB (0.76-0.88x) and most at 9 and 12 MiB
// (0.78x, 0.68x). From 8 MiB it wins in the one state and costs little in the other.
constexpr size_t kStreamingOutputBytes = size_t{8} << 20;

// The row function for one picture, and whether it streams: then FinishStreamingRows must follow
// the picture's last row, before the bitmap is handed over.
struct DirectRowPath {
  DirectRowFunction expandRow;
  bool streaming;
};

// The fastest path for a picture of `width` pixels a row and `outputBytes` of bitmap. Asks the
// processor once (one sequence of at most three queries), and not at all for rows too short
// for a vector step: call it once a picture.
DirectRowPath SelectDirectRowPath(uint32_t width, size_t outputBytes);

// The store fence that orders a streaming path's stores before whatever the caller does next.
void FinishStreamingRows();

// The paths, for tests that hold each one to the same answer. Each vector path, ordinary or
// streaming, may run only where its Has... answers true.
void ExpandDirectRowScalar(const uint8_t* in, uint8_t* out, uint32_t width);
bool HasVectorDirectRow();   // SSE2
void ExpandDirectRowVector(const uint8_t* in, uint8_t* out, uint32_t width);
void ExpandDirectRowVectorStreaming(const uint8_t* in, uint8_t* out, uint32_t width);
bool HasShuffleDirectRow();  // SSSE3
void ExpandDirectRowShuffle(const uint8_t* in, uint8_t* out, uint32_t width);
void ExpandDirectRowShuffleStreaming(const uint8_t* in, uint8_t* out, uint32_t width);
bool HasWideDirectRow();     // AVX2
void ExpandDirectRowWide(const uint8_t* in, uint8_t* out, uint32_t width);
void ExpandDirectRowWideStreaming(const uint8_t* in, uint8_t* out, uint32_t width);
