#include "direct_colour.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <emmintrin.h>
#include <immintrin.h>
#include <tmmintrin.h>
#define KVR_HAVE_SSE2_PATH 1
#endif

namespace {

// A colour word is two bytes, high first. Each byte contributes its own bits to the widened
// pixel, so the pixel is the OR of one entry from each of two 256-entry tables, packed as
// blue | green << 8 | red << 16. The high byte holds the flag (raising all three channels by
// 4), blue, and the top two bits of green; the low byte the rest of green and red.
struct HalfTables {
  uint32_t high[256];
  uint32_t low[256];
};

constexpr HalfTables MakeHalfTables() {
  HalfTables t{};
  for (uint32_t b = 0; b < 256; ++b) {
    const uint32_t raise = (b & 0x80) ? 0x040404u : 0;
    const uint32_t blue = ((b >> 2) & 31) << 3;
    const uint32_t greenTop = (b & 3) << 6;
    t.high[b] = blue | (greenTop << 8) | raise;
    const uint32_t greenRest = (b >> 5) << 3;
    const uint32_t red = (b & 31) << 3;
    t.low[b] = (greenRest << 8) | (red << 16);
  }
  return t;
}

constexpr HalfTables kHalfTables = MakeHalfTables();

inline uint32_t PackedPixel(const uint8_t* word) { return kHalfTables.high[word[0]] | kHalfTables.low[word[1]]; }

inline void StorePixel(uint8_t* out, uint32_t packed) {
  out[0] = static_cast<uint8_t>(packed);
  out[1] = static_cast<uint8_t>(packed >> 8);
  out[2] = static_cast<uint8_t>(packed >> 16);
}

}  // namespace

void ExpandDirectRowScalar(const uint8_t* in, uint8_t* out, uint32_t width) {
  uint32_t x = 0;
  // Four pixels make twelve bytes: three whole words written at once.
  for (; x + 4 <= width; x += 4) {
    const uint32_t p0 = PackedPixel(in + 2 * x);
    const uint32_t p1 = PackedPixel(in + 2 * x + 2);
    const uint32_t p2 = PackedPixel(in + 2 * x + 4);
    const uint32_t p3 = PackedPixel(in + 2 * x + 6);
    uint8_t* o = out + 3 * x;
    StorePixel(o, p0);
    StorePixel(o + 3, p1);
    StorePixel(o + 6, p2);
    StorePixel(o + 9, p3);
  }
  for (; x < width; ++x) StorePixel(out + 3 * x, PackedPixel(in + 2 * x));
}

#ifdef KVR_HAVE_SSE2_PATH

namespace {

struct VectorSupport {
  bool sse2;
  bool ssse3;
  bool avx2;
};

// AVX2 needs the processor's word and the system's: the system must save the wide registers.
bool SystemSavesWideRegisters(unsigned ecx1) {
  const bool osxsave = (ecx1 & bit_OSXSAVE) != 0, avx = (ecx1 & bit_AVX) != 0;
  if (!osxsave || !avx) return false;
  unsigned low = 0, high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (low & 6) == 6;  // SSE and AVX state
}

VectorSupport QueryVectorSupport() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return VectorSupport{false, false, false};
  VectorSupport support{(edx & bit_SSE2) != 0, (ecx & bit_SSSE3) != 0, false};
  const unsigned ecx1 = ecx;
  if (__get_cpuid_max(0, nullptr) >= 7 && SystemSavesWideRegisters(ecx1)) {
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    support.avx2 = (ebx & bit_AVX2) != 0;
  }
  return support;
}

}  // namespace

bool HasVectorDirectRow() { return QueryVectorSupport().sse2; }
bool HasShuffleDirectRow() { return QueryVectorSupport().ssse3; }
bool HasWideDirectRow() { return QueryVectorSupport().avx2; }

// With byte shuffles: eight pixels become one 16-byte and one 8-byte store. The channels are
// cut from each native-order word; blue and green are paired in 16-bit lanes, red sits alone in
// another register, and two shuffles per output piece pick the bytes into B G R order.
__attribute__((target("ssse3"))) void ExpandDirectRowShuffle(const uint8_t* in, uint8_t* out, uint32_t width) {
  const __m128i swapBytes = _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
  const __m128i channelMask = _mm_set1_epi16(0xF8);
  const __m128i raiseMask = _mm_set1_epi16(4);
  // Output bytes 0-15 are B0 G0 R0 B1 G1 R1 ... B5; 16-23 are G5 R5 B6 G6 R6 B7 G7 R7. In the
  // blue-green register pixel k's blue is byte 2k and green 2k+1; in the red one red is byte 2k.
  // A mask byte with its top bit set yields zero.
  const __m128i fromBlueGreen0 = _mm_setr_epi8(0, 1, -1, 2, 3, -1, 4, 5, -1, 6, 7, -1, 8, 9, -1, 10);
  const __m128i fromRed0 = _mm_setr_epi8(-1, -1, 0, -1, -1, 2, -1, -1, 4, -1, -1, 6, -1, -1, 8, -1);
  const __m128i fromBlueGreen1 = _mm_setr_epi8(11, -1, 12, 13, -1, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i fromRed1 = _mm_setr_epi8(-1, 10, -1, -1, 12, -1, -1, 14, -1, -1, -1, -1, -1, -1, -1, -1);
  uint32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * x)), swapBytes);
    const __m128i raise = _mm_and_si128(_mm_srli_epi16(c, 13), raiseMask);
    const __m128i blue = _mm_and_si128(_mm_srli_epi16(c, 7), channelMask);
    const __m128i green = _mm_and_si128(_mm_srli_epi16(c, 2), channelMask);
    const __m128i red = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(c, 3), channelMask), raise);
    const __m128i blueGreen = _mm_or_si128(_mm_or_si128(blue, _mm_slli_epi16(green, 8)),
                                           _mm_or_si128(raise, _mm_slli_epi16(raise, 8)));
    const __m128i piece0 = _mm_or_si128(_mm_shuffle_epi8(blueGreen, fromBlueGreen0), _mm_shuffle_epi8(red, fromRed0));
    const __m128i piece1 = _mm_or_si128(_mm_shuffle_epi8(blueGreen, fromBlueGreen1), _mm_shuffle_epi8(red, fromRed1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), piece0);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * x + 16), piece1);
  }
  ExpandDirectRowScalar(in + 2 * x, out + 3 * x, width - x);
}

// The shuffle path on 32-byte registers: sixteen pixels at a time, each 16-byte half of the
// register doing what the shuffle path does with eight (the byte shuffles stay within a half).
__attribute__((target("avx2"))) void ExpandDirectRowWide(const uint8_t* in, uint8_t* out, uint32_t width) {
  const __m256i swapBytes = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14,
                                             1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
  const __m256i channelMask = _mm256_set1_epi16(0xF8);
  const __m256i raiseMask = _mm256_set1_epi16(4);
  const __m256i fromBlueGreen0 = _mm256_setr_epi8(0, 1, -1, 2, 3, -1, 4, 5, -1, 6, 7, -1, 8, 9, -1, 10,
                                                  0, 1, -1, 2, 3, -1, 4, 5, -1, 6, 7, -1, 8, 9, -1, 10);
  const __m256i fromRed0 = _mm256_setr_epi8(-1, -1, 0, -1, -1, 2, -1, -1, 4, -1, -1, 6, -1, -1, 8, -1,
                                            -1, -1, 0, -1, -1, 2, -1, -1, 4, -1, -1, 6, -1, -1, 8, -1);
  const __m256i fromBlueGreen1 = _mm256_setr_epi8(11, -1, 12, 13, -1, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                  11, -1, 12, 13, -1, 14, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m256i fromRed1 = _mm256_setr_epi8(-1, 10, -1, -1, 12, -1, -1, 14, -1, -1, -1, -1, -1, -1, -1, -1,
                                            -1, 10, -1, -1, 12, -1, -1, 14, -1, -1, -1, -1, -1, -1, -1, -1);
  uint32_t x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m256i c =
        _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 2 * x)), swapBytes);
    const __m256i raise = _mm256_and_si256(_mm256_srli_epi16(c, 13), raiseMask);
    const __m256i blue = _mm256_and_si256(_mm256_srli_epi16(c, 7), channelMask);
    const __m256i green = _mm256_and_si256(_mm256_srli_epi16(c, 2), channelMask);
    const __m256i red = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(c, 3), channelMask), raise);
    const __m256i blueGreen = _mm256_or_si256(_mm256_or_si256(blue, _mm256_slli_epi16(green, 8)),
                                              _mm256_or_si256(raise, _mm256_slli_epi16(raise, 8)));
    const __m256i piece0 =
        _mm256_or_si256(_mm256_shuffle_epi8(blueGreen, fromBlueGreen0), _mm256_shuffle_epi8(red, fromRed0));
    const __m256i piece1 =
        _mm256_or_si256(_mm256_shuffle_epi8(blueGreen, fromBlueGreen1), _mm256_shuffle_epi8(red, fromRed1));
    uint8_t* o = out + 3 * x;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(piece0));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 16), _mm256_castsi256_si128(piece1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 24), _mm256_extracti128_si256(piece0, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 40), _mm256_extracti128_si256(piece1, 1));
  }
  ExpandDirectRowShuffle(in + 2 * x, out + 3 * x, width - x);
}

// Eight pixels at a time in 16-bit lanes: swap the bytes of each word, cut out the three
// channels, pack them to bytes, interleave them to B G R 0 quads, and squeeze each pair of quads
// to six bytes. The six-byte pieces are stored with 8-byte writes whose last two bytes the next
// piece overwrites, so the loop stops while at least one pixel remains for the scalar tail.
__attribute__((target("sse2"))) void ExpandDirectRowVector(const uint8_t* in, uint8_t* out, uint32_t width) {
  const __m128i channelMask = _mm_set1_epi16(0xF8);
  const __m128i raiseMask = _mm_set1_epi16(4);
  const __m128i zero = _mm_setzero_si128();
  const __m128i lowPixel = _mm_set1_epi64x(0x0000000000FFFFFFll);
  const __m128i highPixel = _mm_set1_epi64x(0x0000FFFFFF000000ll);
  uint32_t x = 0;
  for (; x + 8 < width; x += 8) {
    const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * x));
    const __m128i c = _mm_or_si128(_mm_slli_epi16(words, 8), _mm_srli_epi16(words, 8));
    const __m128i raise = _mm_and_si128(_mm_srli_epi16(c, 13), raiseMask);
    const __m128i blue = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(c, 7), channelMask), raise);
    const __m128i green = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(c, 2), channelMask), raise);
    const __m128i red = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(c, 3), channelMask), raise);
    const __m128i blueGreen = _mm_unpacklo_epi8(_mm_packus_epi16(blue, zero), _mm_packus_epi16(green, zero));
    const __m128i redZero = _mm_unpacklo_epi8(_mm_packus_epi16(red, zero), zero);
    const __m128i quads0 = _mm_unpacklo_epi16(blueGreen, redZero);  // pixels 0-3 as B G R 0
    const __m128i quads1 = _mm_unpackhi_epi16(blueGreen, redZero);  // pixels 4-7
    const __m128i six0 = _mm_or_si128(_mm_and_si128(quads0, lowPixel),
                                      _mm_and_si128(_mm_srli_epi64(quads0, 8), highPixel));
    const __m128i six1 = _mm_or_si128(_mm_and_si128(quads1, lowPixel),
                                      _mm_and_si128(_mm_srli_epi64(quads1, 8), highPixel));
    uint8_t* o = out + 3 * x;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), six0);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 6), _mm_srli_si128(six0, 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 12), six1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 18), _mm_srli_si128(six1, 8));
  }
  ExpandDirectRowScalar(in + 2 * x, out + 3 * x, width - x);
}

DirectRowFunction SelectDirectRowFunction() {
  const VectorSupport support = QueryVectorSupport();
  if (support.avx2) return ExpandDirectRowWide;
  if (support.ssse3) return ExpandDirectRowShuffle;
  if (support.sse2) return ExpandDirectRowVector;
  return ExpandDirectRowScalar;
}

#else

bool HasVectorDirectRow() { return false; }
bool HasShuffleDirectRow() { return false; }
bool HasWideDirectRow() { return false; }
void ExpandDirectRowWide(const uint8_t* in, uint8_t* out, uint32_t width) {
  ExpandDirectRowScalar(in, out, width);
}
void ExpandDirectRowVector(const uint8_t* in, uint8_t* out, uint32_t width) {
  ExpandDirectRowScalar(in, out, width);
}
void ExpandDirectRowShuffle(const uint8_t* in, uint8_t* out, uint32_t width) {
  ExpandDirectRowScalar(in, out, width);
}
DirectRowFunction SelectDirectRowFunction() { return ExpandDirectRowScalar; }

#endif
