// GetPicture from memory on 2048 × 2048 pictures of each depth, against copying the same number
// of output bytes with memcpy into a new block, measured in the same run; and the direct-colour
// rows with ordinary against streaming stores over a range of picture sizes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#endif

#include "bench_ratio.h"
#include "direct_colour.h"
#include "kvr_fixtures.h"
#include "meran_exports.h"
#include "picture_decode.h"
#include "platform_testing.h"

namespace {

constexpr uint32_t kSide = 2048;

struct Depth {
  fixtures::Variant variant;
  int id;  // the matching baseline's id
};
const Depth kDepths[] = {{fixtures::Variant::ShortPP, 8}, {fixtures::Variant::Shortpp, 4},
                         {fixtures::Variant::ShortDC, 24}};

size_t OutputBytes(int depth) { return size_t{BitmapStride(depth, kSide)} * kSide; }

void BM_GetPicture(benchmark::State& state, fixtures::Variant variant) {
  const fixtures::Bytes image = fixtures::MakeImage(variant, kSide, kSide, 3);
  const int depth = fixtures::DepthOf(variant);
  for (auto _ : state) {
    HLOCAL info = nullptr, bits = nullptr;
    if (GetPicture(reinterpret_cast<const char*>(image.data()), static_cast<int32_t>(image.size()), 1,
                   &info, &bits, nullptr, 0) != Ok) {
      state.SkipWithError("GetPicture failed");
      break;
    }
    benchmark::DoNotOptimize(bits);
    HostBlockFree(info);
    HostBlockFree(bits);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * OutputBytes(depth)));
  state.counters["baseline_id"] = depth;
}

// The baseline: the output's size copied into a freshly allocated block, as a decoder that only
// moved bytes into a new block would do.
void BM_MemcpyNewBlock(benchmark::State& state, int depth) {
  const size_t size = OutputBytes(depth);
  std::vector<uint8_t> source(size, 0x5A);
  for (auto _ : state) {
    void* target = std::calloc(size, 1);
    std::memcpy(target, source.data(), size);
    benchmark::DoNotOptimize(target);
    benchmark::ClobberMemory();
    std::free(target);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.counters["id"] = depth;
}

// Evicts a block from every cache level, as a block fresh from the system is (32-bit Windows
// hands out large zero-filled blocks as new pages, zeroed long before): the timed rows then find
// none of its lines in a cache.
void EvictFromCaches(const uint8_t* block, size_t size) {
#if defined(__x86_64__) || defined(__i386__)
  for (size_t at = 0; at < size; at += 64) _mm_clflush(block + at);
  _mm_mfence();
#else
  (void)block;
  (void)size;
#endif
}

enum class BlockState { Hot, Cold };

// The direct-colour rows of a `side` × `side` picture on the fastest vector path, with ordinary
// or with streaming stores, written as GetPicture writes them: bottom-up into a new zero-filled
// block, which is either as the heap hands it over (just zero-filled, so in the caches) or
// evicted from the caches first. The ratio of the two store kinds at each size and block state
// is what kStreamingOutputBytes is chosen from.
void BM_DirectRows(benchmark::State& state, uint32_t side, BlockState block, bool streaming) {
  const size_t stride = BitmapStride(24, static_cast<int32_t>(side));
  const size_t size = stride * side;
  const DirectRowFunction expandRow = SelectDirectRowPath(side, streaming ? SIZE_MAX : 0).expandRow;
  std::vector<uint8_t> source(2 * size_t{side} * side);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7919 >> 3);
  for (auto _ : state) {
    state.PauseTiming();
    uint8_t* pixels = static_cast<uint8_t*>(std::calloc(size, 1));
    if (block == BlockState::Cold) EvictFromCaches(pixels, size);
    state.ResumeTiming();
    for (uint32_t row = 0; row < side; ++row) {
      expandRow(source.data() + 2 * size_t{side} * row, pixels + (side - 1 - row) * stride, side);
    }
    if (streaming) FinishStreamingRows();
    benchmark::DoNotOptimize(pixels);
    benchmark::ClobberMemory();
    state.PauseTiming();
    std::free(pixels);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  const int id = 1000 * (block == BlockState::Cold ? 2 : 1) + static_cast<int>(side);
  state.counters[streaming ? "baseline_id" : "id"] = id;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<int, std::string> names;
  for (const Depth& d : kDepths) {
    const std::string depth = std::to_string(d.id);
    benchmark::RegisterBenchmark(("memcpy_new_block/" + depth + "bit_output").c_str(), BM_MemcpyNewBlock, d.id)
        ->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark(("GetPicture_memory/" + std::string(fixtures::VariantName(d.variant)) + "_2048x2048").c_str(),
                                 BM_GetPicture, d.variant)
        ->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
    names[d.id] = "memcpy_new_block/" + depth + "bit_output";
  }
  // Ordinary against streaming stores, around the sizes where the bitmap leaves the caches.
  for (BlockState block : {BlockState::Hot, BlockState::Cold}) {
    const std::string state = block == BlockState::Hot ? "hot_block/" : "cold_block/";
    for (uint32_t side : {256u, 512u, 724u, 1024u, 1448u, 1774u, 2048u}) {
      const std::string size = std::to_string(side) + "x" + std::to_string(side);
      const std::string ordinary = "direct_rows_ordinary/" + state + size;
      benchmark::RegisterBenchmark(ordinary.c_str(), BM_DirectRows, side, block, false)
          ->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
      benchmark::RegisterBenchmark(("direct_rows_streaming/" + state + size).c_str(), BM_DirectRows, side, block, true)
          ->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
      names[1000 * (block == BlockState::Cold ? 2 : 1) + static_cast<int>(side)] = ordinary;
    }
  }
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(names);
  benchmark::Shutdown();
  return 0;
}
