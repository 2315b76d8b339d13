#include "direct_colour.h"

#include "colour_word.h"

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
// blue | green << 8 | red << 16: the high byte widened as a word of its own (the flag, raising
// all three channels by 4, blue, and the top two bits of green), and the low byte likewise (the
// rest of green, and red).
struct HalfTables {
  uint32_t high[256];
  uint32_t low[256];
};

constexpr uint32_t Packed(Rgb8 colour) {
  return colour.blue | (uint32_t{colour.green} << 8) | (uint32_t{colour.red} << 16);
}

constexpr HalfTables MakeHalfTables() {
  HalfTables t{};
  for (uint32_t b = 0; b < 256; ++b) {
    t.high[b] = Packed(WidenColourWord(b << 8));
    t.low[b] = Packed(WidenColourWord(b));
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

// One sequence of at most three processor queries: the highest leaf, the feature words of leaf
// 1 and, where the system saves the wide registers, those of leaf 7.
VectorSupport QueryVectorSupport() {
  const unsigned highestLeaf = __get_cpuid_max(0, nullptr);
  if (highestLeaf < 1) return VectorSupport{false, false, false};
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  __cpuid(1, eax, ebx, ecx, edx);
  VectorSupport support{(edx & bit_SSE2) != 0, (ecx & bit_SSSE3) != 0, false};
  if (highestLeaf >= 7 && SystemSavesWideRegisters(ecx)) {
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    support.avx2 = (ebx & bit_AVX2) != 0;
  }
  return support;
}

// The answer packed into a word, kKnown set: 0 means not asked yet.
constexpr unsigned kKnown = 1, kSse2 = 2, kSsse3 = 4, kAvx2 = 8;

// The processor's answer, asked once a process: a query costs microseconds in a virtual machine,
// as much as widening a small picture. The answer cannot change while the process runs, so every
// thread that finds the word empty asks and stores the same value; relaxed loads and stores of
// one word need no lock (a guarded static would, and the DLLs are built without thread-safe
// statics), and no host can see or change the word. The compiler's atomic built-ins, since
// <atomic> brings the threading headers the logic does not take.
unsigned gVectorSupport = 0;

VectorSupport CachedVectorSupport() {
  unsigned bits = __atomic_load_n(&gVectorSupport, __ATOMIC_RELAXED);
  if (bits == 0) {
    const VectorSupport asked = QueryVectorSupport();
    bits = kKnown | (asked.sse2 ? kSse2 : 0) | (asked.ssse3 ? kSsse3 : 0) | (asked.avx2 ? kAvx2 : 0);
    __atomic_store_n(&gVectorSupport, bits, __ATOMIC_RELAXED);
  }
  return VectorSupport{(bits & kSse2) != 0, (bits & kSsse3) != 0, (bits & kAvx2) != 0};
}

// ---- the kernels: a step of pixels into registers ----

// SSE2, eight pixels in 16-bit lanes: swap the bytes of each word, cut out the three channels,
// pack them to bytes, interleave them to B G R 0 quads, and squeeze each pair of quads to six
// bytes. `six0` holds pixels 0-1 in bytes 0-5 and 2-3 in bytes 8-13, `six1` pixels 4-7 alike;
// the other bytes are zero.
__attribute__((target("sse2"))) inline void VectorEight(const uint8_t* in, __m128i* six0, __m128i* six1) {
  const __m128i channelMask = _mm_set1_epi16(0xF8);
  const __m128i raiseMask = _mm_set1_epi16(4);
  const __m128i zero = _mm_setzero_si128();
  const __m128i lowPixel = _mm_set1_epi64x(0x0000000000FFFFFFll);
  const __m128i highPixel = _mm_set1_epi64x(0x0000FFFFFF000000ll);
  const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i c = _mm_or_si128(_mm_slli_epi16(words, 8), _mm_srli_epi16(words, 8));
  const __m128i raise = _mm_and_si128(_mm_srli_epi16(c, 13), raiseMask);
  const __m128i blue = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(c, 7), channelMask), raise);
  const __m128i green = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(c, 2), channelMask), raise);
  const __m128i red = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(c, 3), channelMask), raise);
  const __m128i blueGreen = _mm_unpacklo_epi8(_mm_packus_epi16(blue, zero), _mm_packus_epi16(green, zero));
  const __m128i redZero = _mm_unpacklo_epi8(_mm_packus_epi16(red, zero), zero);
  const __m128i quads0 = _mm_unpacklo_epi16(blueGreen, redZero);  // pixels 0-3 as B G R 0
  const __m128i quads1 = _mm_unpackhi_epi16(blueGreen, redZero);  // pixels 4-7
  *six0 = _mm_or_si128(_mm_and_si128(quads0, lowPixel), _mm_and_si128(_mm_srli_epi64(quads0, 8), highPixel));
  *six1 = _mm_or_si128(_mm_and_si128(quads1, lowPixel), _mm_and_si128(_mm_srli_epi64(quads1, 8), highPixel));
}

// SSSE3, eight pixels with byte shuffles: `piece0` holds output bytes 0-15, `piece1` bytes 16-23
// in its low half, zero above. The channels are cut from each native-order word; blue and green
// are paired in 16-bit lanes, red sits alone in another register, and two shuffles per piece
// pick the bytes into B G R order.
__attribute__((target("ssse3"))) inline void ShuffleEight(const uint8_t* in, __m128i* piece0, __m128i* piece1) {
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
  const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), swapBytes);
  const __m128i raise = _mm_and_si128(_mm_srli_epi16(c, 13), raiseMask);
  const __m128i blue = _mm_and_si128(_mm_srli_epi16(c, 7), channelMask);
  const __m128i green = _mm_and_si128(_mm_srli_epi16(c, 2), channelMask);
  const __m128i red = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(c, 3), channelMask), raise);
  const __m128i blueGreen = _mm_or_si128(_mm_or_si128(blue, _mm_slli_epi16(green, 8)),
                                         _mm_or_si128(raise, _mm_slli_epi16(raise, 8)));
  *piece0 = _mm_or_si128(_mm_shuffle_epi8(blueGreen, fromBlueGreen0), _mm_shuffle_epi8(red, fromRed0));
  *piece1 = _mm_or_si128(_mm_shuffle_epi8(blueGreen, fromBlueGreen1), _mm_shuffle_epi8(red, fromRed1));
}

// AVX2, sixteen pixels: each 16-byte half of the registers does what ShuffleEight does with
// eight (the byte shuffles stay within a half).
__attribute__((target("avx2"))) inline void WideSixteen(const uint8_t* in, __m256i* piece0, __m256i* piece1) {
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
  const __m256i c = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)), swapBytes);
  const __m256i raise = _mm256_and_si256(_mm256_srli_epi16(c, 13), raiseMask);
  const __m256i blue = _mm256_and_si256(_mm256_srli_epi16(c, 7), channelMask);
  const __m256i green = _mm256_and_si256(_mm256_srli_epi16(c, 2), channelMask);
  const __m256i red = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(c, 3), channelMask), raise);
  const __m256i blueGreen = _mm256_or_si256(_mm256_or_si256(blue, _mm256_slli_epi16(green, 8)),
                                            _mm256_or_si256(raise, _mm256_slli_epi16(raise, 8)));
  *piece0 = _mm256_or_si256(_mm256_shuffle_epi8(blueGreen, fromBlueGreen0), _mm256_shuffle_epi8(red, fromRed0));
  *piece1 = _mm256_or_si256(_mm256_shuffle_epi8(blueGreen, fromBlueGreen1), _mm256_shuffle_epi8(red, fromRed1));
}

}  // namespace

bool HasVectorDirectRow() { return CachedVectorSupport().sse2; }
bool HasShuffleDirectRow() { return CachedVectorSupport().ssse3; }
bool HasWideDirectRow() { return CachedVectorSupport().avx2; }

// ---- ordinary stores ----

// The six-byte pieces are stored with 8-byte writes whose last two bytes the next piece
// overwrites, so the loop stops while at least one pixel remains for the scalar tail.
__attribute__((target("sse2"))) void ExpandDirectRowVector(const uint8_t* in, uint8_t* out, uint32_t width) {
  uint32_t x = 0;
  for (; x + 8 < width; x += 8) {
    __m128i six0, six1;
    VectorEight(in + 2 * x, &six0, &six1);
    uint8_t* o = out + 3 * x;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), six0);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 6), _mm_srli_si128(six0, 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 12), six1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 18), _mm_srli_si128(six1, 8));
  }
  ExpandDirectRowScalar(in + 2 * x, out + 3 * x, width - x);
}

// Eight pixels become one 16-byte and one 8-byte store.
__attribute__((target("ssse3"))) void ExpandDirectRowShuffle(const uint8_t* in, uint8_t* out, uint32_t width) {
  uint32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    __m128i piece0, piece1;
    ShuffleEight(in + 2 * x, &piece0, &piece1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), piece0);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * x + 16), piece1);
  }
  ExpandDirectRowScalar(in + 2 * x, out + 3 * x, width - x);
}

// Sixteen pixels a step, each half of the registers stored as the shuffle path stores eight.
__attribute__((target("avx2"))) void ExpandDirectRowWide(const uint8_t* in, uint8_t* out, uint32_t width) {
  uint32_t x = 0;
  for (; x + 16 <= width; x += 16) {
    __m256i piece0, piece1;
    WideSixteen(in + 2 * x, &piece0, &piece1);
    uint8_t* o = out + 3 * x;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(piece0));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 16), _mm256_castsi256_si128(piece1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 24), _mm256_extracti128_si256(piece0, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 40), _mm256_extracti128_si256(piece1, 1));
  }
  ExpandDirectRowShuffle(in + 2 * x, out + 3 * x, width - x);
}

// ---- streaming stores, natively ----

#ifdef KVR_STREAMING_DIRECT_ROWS

namespace {

// The part of a row written with streaming stores: whole 64-byte cache lines only, since a line
// that streaming and ordinary stores share is written to memory in pieces, each a slow partial
// write. The pixels before the first line boundary and those after the last whole line are
// written with ordinary stores. 3 × 43 = 129 = 1 (mod 64), so `begin` pixels of three bytes cover
// the (-out mod 64) bytes to the boundary; 64 pixels are 192 bytes, three whole lines.
struct StreamingSpan {
  uint32_t begin;  // the first pixel streamed, 0 to 63
  uint32_t end;    // one past the last: begin plus a multiple of 64, or begin when none
};

inline StreamingSpan StreamingSpanOf(const uint8_t* out, uint32_t width) {
  const uint32_t toBoundary = static_cast<uint32_t>(-reinterpret_cast<uintptr_t>(out)) & 63;
  const uint32_t begin = (toBoundary * 43) & 63;
  const uint32_t lines = begin < width ? (width - begin) / 64 : 0;
  return StreamingSpan{begin, begin + 64 * lines};
}

// SSE2: the four pixels of a VectorEight register as twelve bytes in a row, zero above.
__attribute__((target("sse2"))) inline __m128i Twelve(__m128i six) {
  return _mm_or_si128(_mm_move_epi64(six), _mm_slli_si128(_mm_srli_si128(six, 8), 6));
}

// Streams sixteen pixels, 48 bytes, to a 16-byte aligned `out`. They come as two groups of
// eight, each as the 16 bytes of its first piece and the 8 bytes of its second (in the low half,
// zero above): the second group is shifted into place across the three stores.
__attribute__((target("sse2"))) inline void StreamSixteen(uint8_t* out, __m128i first16, __m128i first8,
                                                           __m128i second16, __m128i second8) {
  __m128i* o = reinterpret_cast<__m128i*>(out);
  _mm_stream_si128(o, first16);
  _mm_stream_si128(o + 1, _mm_or_si128(first8, _mm_slli_si128(second16, 8)));
  _mm_stream_si128(o + 2, _mm_or_si128(_mm_srli_si128(second16, 8), _mm_slli_si128(second8, 8)));
}

// SSE2: the eight pixels of VectorEight as a 16-byte and an 8-byte piece, as StreamSixteen takes them.
__attribute__((target("sse2"))) inline void VectorPieces(const uint8_t* in, __m128i* piece16, __m128i* piece8) {
  __m128i six0, six1;
  VectorEight(in, &six0, &six1);
  const __m128i twelve0 = Twelve(six0), twelve1 = Twelve(six1);
  *piece16 = _mm_or_si128(twelve0, _mm_slli_si128(twelve1, 12));
  *piece8 = _mm_srli_si128(twelve1, 4);
}

// A path's streaming loop over `pixels` pixels, a multiple of 64, into whole cache lines at a
// 64-byte aligned `out`: sixteen pixels, three aligned 16-byte streaming stores, a step.
typedef void (*StreamingLoop)(const uint8_t* in, uint8_t* out, uint32_t pixels);

__attribute__((target("sse2"))) void StreamVectorLines(const uint8_t* in, uint8_t* out, uint32_t pixels) {
  for (uint32_t x = 0; x < pixels; x += 16) {
    __m128i first16, first8, second16, second8;
    VectorPieces(in + 2 * x, &first16, &first8);
    VectorPieces(in + 2 * x + 16, &second16, &second8);
    StreamSixteen(out + 3 * x, first16, first8, second16, second8);
  }
}

__attribute__((target("ssse3"))) void StreamShuffleLines(const uint8_t* in, uint8_t* out, uint32_t pixels) {
  for (uint32_t x = 0; x < pixels; x += 16) {
    __m128i first16, first8, second16, second8;
    ShuffleEight(in + 2 * x, &first16, &first8);
    ShuffleEight(in + 2 * x + 16, &second16, &second8);
    StreamSixteen(out + 3 * x, first16, first8, second16, second8);
  }
}

__attribute__((target("avx2"))) void StreamWideLines(const uint8_t* in, uint8_t* out, uint32_t pixels) {
  for (uint32_t x = 0; x < pixels; x += 16) {
    __m256i piece0, piece1;
    WideSixteen(in + 2 * x, &piece0, &piece1);
    StreamSixteen(out + 3 * x, _mm256_castsi256_si128(piece0), _mm256_castsi256_si128(piece1),
                  _mm256_extracti128_si256(piece0, 1), _mm256_extracti128_si256(piece1, 1));
  }
}

// A streaming row: the path's ordinary row function up to the first cache line boundary, its
// streaming loop over the whole lines, and the ordinary function again for the rest.
void StreamRow(const uint8_t* in, uint8_t* out, uint32_t width, DirectRowFunction ordinary, StreamingLoop loop) {
  const StreamingSpan span = StreamingSpanOf(out, width);
  if (span.begin == span.end) return ordinary(in, out, width);  // no whole line to stream
  ordinary(in, out, span.begin);
  loop(in + 2 * span.begin, out + 3 * span.begin, span.end - span.begin);
  ordinary(in + 2 * span.end, out + 3 * span.end, width - span.end);
}

}  // namespace

void ExpandDirectRowVectorStreaming(const uint8_t* in, uint8_t* out, uint32_t width) {
  StreamRow(in, out, width, ExpandDirectRowVector, StreamVectorLines);
}

void ExpandDirectRowShuffleStreaming(const uint8_t* in, uint8_t* out, uint32_t width) {
  StreamRow(in, out, width, ExpandDirectRowShuffle, StreamShuffleLines);
}

void ExpandDirectRowWideStreaming(const uint8_t* in, uint8_t* out, uint32_t width) {
  StreamRow(in, out, width, ExpandDirectRowWide, StreamWideLines);
}

__attribute__((target("sse2"))) void FinishStreamingRows() { _mm_sfence(); }

#else

void FinishStreamingRows() {}

#endif  // KVR_STREAMING_DIRECT_ROWS

DirectRowPath SelectDirectRowPath(uint32_t width, size_t outputBytes) {
  // Rows shorter than a vector step take the scalar tail of every path.
  if (width < 8) return DirectRowPath{ExpandDirectRowScalar, false};
  const VectorSupport support = CachedVectorSupport();
#ifdef KVR_STREAMING_DIRECT_ROWS
  if (outputBytes >= kStreamingOutputBytes) {
    if (support.avx2) return DirectRowPath{ExpandDirectRowWideStreaming, true};
    if (support.ssse3) return DirectRowPath{ExpandDirectRowShuffleStreaming, true};
    if (support.sse2) return DirectRowPath{ExpandDirectRowVectorStreaming, true};
  }
#else
  (void)outputBytes;
#endif
  if (support.avx2) return DirectRowPath{ExpandDirectRowWide, false};
  if (support.ssse3) return DirectRowPath{ExpandDirectRowShuffle, false};
  if (support.sse2) return DirectRowPath{ExpandDirectRowVector, false};
  return DirectRowPath{ExpandDirectRowScalar, false};
}

#else

bool HasVectorDirectRow() { return false; }
bool HasShuffleDirectRow() { return false; }
bool HasWideDirectRow() { return false; }
void ExpandDirectRowVector(const uint8_t* in, uint8_t* out, uint32_t width) { ExpandDirectRowScalar(in, out, width); }
void ExpandDirectRowShuffle(const uint8_t* in, uint8_t* out, uint32_t width) { ExpandDirectRowScalar(in, out, width); }
void ExpandDirectRowWide(const uint8_t* in, uint8_t* out, uint32_t width) { ExpandDirectRowScalar(in, out, width); }
void FinishStreamingRows() {}
DirectRowPath SelectDirectRowPath(uint32_t, size_t) { return DirectRowPath{ExpandDirectRowScalar, false}; }

#endif
