// Widening rows of direct-colour pixels (big-endian 15-bit words) to 24-bit BGR, the hot loop of
// direct-colour decoding. Plain logic; a vector path where the processor has one.
#pragma once

#include <cstddef>
#include <cstdint>

// A row function writes `width` pixels of three bytes each (blue, green, red) at `out` from the
// `width` colour words at `in`: exactly 3 × width bytes. `in` and `out` do not overlap; `out`
// may have any alignment.
typedef void (*DirectRowFunction)(const uint8_t* in, uint8_t* out, uint32_t width);

// Streaming stores, which go to memory without first reading each line into the caches, are
// built natively on x86 alone. Measured as hosts run, both blocks freed after each picture
// (bench/meran_bench.cpp, bench/wine/meran_wine_bench.cpp; docs/benchmarks.md): natively, where
// a host that frees its blocks gets each large bitmap back from the C library's heap zero-filled,
// streaming a 12 MiB bitmap takes 0.72-0.93x the time of ordinary stores, a 6 MiB one
// 1.03-1.52x; in the Windows DLLs, whose large blocks are fresh pages from the system, streaming
// costs 3-8% at 12 MiB and more below, 32- and 64-bit, so they write every row with ordinary
// stores.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(_WIN32)
#define KVR_STREAMING_DIRECT_ROWS 1
// Where streaming is built, bitmaps of at least this many bytes (from about 1672 × 1672) stream;
// smaller ones stay in a last-level cache for the host to read.
constexpr size_t kStreamingOutputBytes = size_t{8} << 20;
#endif

// The row function for one picture, and whether it streams: then FinishStreamingRows must follow
// the picture's last row, before the bitmap is handed over.
struct DirectRowPath {
  DirectRowFunction expandRow;
  bool streaming;
};

// The fastest path for a picture of `width` pixels a row and `outputBytes` of bitmap. The
// processor is asked once a process; rows too short for a vector step take the scalar path.
DirectRowPath SelectDirectRowPath(uint32_t width, size_t outputBytes);

// The store fence that orders a streaming path's stores before whatever the caller does next
// (nothing where streaming is not built).
void FinishStreamingRows();

// The paths, for tests that hold each one to the same answer. Each vector path may run only
// where its Has... answers true; the streaming ones exist where streaming is built.
void ExpandDirectRowScalar(const uint8_t* in, uint8_t* out, uint32_t width);
bool HasVectorDirectRow();   // SSE2
void ExpandDirectRowVector(const uint8_t* in, uint8_t* out, uint32_t width);
bool HasShuffleDirectRow();  // SSSE3
void ExpandDirectRowShuffle(const uint8_t* in, uint8_t* out, uint32_t width);
bool HasWideDirectRow();     // AVX2
void ExpandDirectRowWide(const uint8_t* in, uint8_t* out, uint32_t width);
#ifdef KVR_STREAMING_DIRECT_ROWS
void ExpandDirectRowVectorStreaming(const uint8_t* in, uint8_t* out, uint32_t width);
void ExpandDirectRowShuffleStreaming(const uint8_t* in, uint8_t* out, uint32_t width);
void ExpandDirectRowWideStreaming(const uint8_t* in, uint8_t* out, uint32_t width);
#endif
