// Widening rows of direct-colour pixels (big-endian 15-bit words) to 24-bit BGR, the hot loop of
// direct-colour decoding. Plain logic; a vector path where the processor has one.
#pragma once

#include <cstdint>

// A row function writes `width` pixels of three bytes each (blue, green, red) at `out` from the
// `width` colour words at `in`: exactly 3 × width bytes. `in` and `out` do not overlap.
typedef void (*DirectRowFunction)(const uint8_t* in, uint8_t* out, uint32_t width);

// The fastest row function this processor runs. Asking costs a processor query: ask once a picture.
DirectRowFunction SelectDirectRowFunction();

// The paths, for tests that hold each one to the same answer. Each vector path may run only
// where its Has... answers true.
void ExpandDirectRowScalar(const uint8_t* in, uint8_t* out, uint32_t width);
bool HasVectorDirectRow();   // SSE2
void ExpandDirectRowVector(const uint8_t* in, uint8_t* out, uint32_t width);
bool HasShuffleDirectRow();  // SSSE3
void ExpandDirectRowShuffle(const uint8_t* in, uint8_t* out, uint32_t width);
bool HasWideDirectRow();     // AVX2
void ExpandDirectRowWide(const uint8_t* in, uint8_t* out, uint32_t width);
