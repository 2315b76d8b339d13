#include "direct_colour.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <emmintrin.h>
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

bool HasVectorDirectRow() {
#if defined(__x86_64__)
  return true;  // every x86-64 processor has SSE2
#else
  unsigned eax, ebx, ecx, edx;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (edx & bit_SSE2) != 0;
#endif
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

#else

bool HasVectorDirectRow() { return false; }
void ExpandDirectRowVector(const uint8_t* in, uint8_t* out, uint32_t width) {
  ExpandDirectRowScalar(in, out, width);
}

#endif

DirectRowFunction SelectDirectRowFunction() {
  return HasVectorDirectRow() ? ExpandDirectRowVector : ExpandDirectRowScalar;
}
