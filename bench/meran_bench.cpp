// GetPicture from memory as a host runs it, both blocks freed after each call, against the floor
// of any decoder that hands over a new bitmap: a zero-filled block of the output's size, the
// output's bytes copied into it with memcpy, the block freed. Direct colour from 64 × 64 to
// 2048 × 2048, 8-bit and 4-bit at 2048 × 2048 for comparison, each in two states of the C
// library's heap:
//   reused  the state glibc settles in once a host has freed its first large block (its mmap
//           threshold then rises above the block's size): every bitmap comes from the heap and
//           is zero-filled by calloc, so it is in the caches when the rows are written;
//   fresh   every block of 128 KiB or more is mapped anew and unmapped when freed, as the Win32
//           heap hands out large blocks: the rows fault in pages no cache holds.
// The direct-colour rows alone, into a new zero-filled block freed after each picture, with
// ordinary and with streaming stores, show which store kind wins as a host runs.
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "direct_colour.h"
#include "kvr_fixtures.h"
#include "meran_exports.h"
#include "picture_decode.h"
#include "platform_testing.h"

namespace {

enum class Heap { Reused = 1, Fresh = 2 };

const char* HeapName(Heap heap) { return heap == Heap::Reused ? "reused" : "fresh"; }

// Puts glibc's heap into the state; both settings are fixed, so neither drifts with what the
// earlier benchmarks allocated.
void SetHeap(Heap heap) {
  if (heap == Heap::Reused) {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest glibc's own rise reaches
    mallopt(M_TRIM_THRESHOLD, 64 << 20);  // and the trim threshold it sets beside it
  } else {
    mallopt(M_MMAP_THRESHOLD, 128 << 10);  // glibc's first threshold
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
  }
}

size_t OutputBytes(int depth, uint32_t side) { return size_t{BitmapStride(depth, static_cast<int32_t>(side))} * side; }

// The floor's id, which the benchmarks of the same depth, size and heap state name as baseline.
int FloorId(Heap heap, int depth, uint32_t side) { return 1000000 * static_cast<int>(heap) + 10000 * depth + static_cast<int>(side); }

void BM_GetPicture(benchmark::State& state, fixtures::Variant variant, uint32_t side, Heap heap) {
  const fixtures::Bytes image = fixtures::MakeImage(variant, side, side, 3);
  const int depth = fixtures::DepthOf(variant);
  SetHeap(heap);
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
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * OutputBytes(depth, side)));
  state.counters["baseline_id"] = FloorId(heap, depth, side);
}

// The floor: the output's size copied into a new zero-filled block, which is then freed.
void BM_Floor(benchmark::State& state, int depth, uint32_t side, Heap heap) {
  const size_t size = OutputBytes(depth, side);
  std::vector<uint8_t> source(size, 0x5A);
  SetHeap(heap);
  for (auto _ : state) {
    void* target = std::calloc(size, 1);
    std::memcpy(target, source.data(), size);
    benchmark::DoNotOptimize(target);
    benchmark::ClobberMemory();
    std::free(target);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.counters["id"] = FloorId(heap, depth, side);
}

#ifdef KVR_STREAMING_DIRECT_ROWS
// The fastest vector row function of this processor, with ordinary or with streaming stores.
DirectRowFunction FastestRows(bool streaming) {
  if (HasWideDirectRow()) return streaming ? ExpandDirectRowWideStreaming : ExpandDirectRowWide;
  if (HasShuffleDirectRow()) return streaming ? ExpandDirectRowShuffleStreaming : ExpandDirectRowShuffle;
  if (HasVectorDirectRow()) return streaming ? ExpandDirectRowVectorStreaming : ExpandDirectRowVector;
  return ExpandDirectRowScalar;
}

// The direct-colour rows of a picture written as GetPicture writes them, bottom-up into a new
// zero-filled block that is freed afterwards, all of it timed.
void BM_DirectRows(benchmark::State& state, uint32_t side, Heap heap, bool streaming) {
  const size_t stride = BitmapStride(24, static_cast<int32_t>(side));
  const size_t size = stride * side;
  const DirectRowFunction expandRow = FastestRows(streaming);
  std::vector<uint8_t> source(2 * size_t{side} * side);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 7919 >> 3);
  SetHeap(heap);
  for (auto _ : state) {
    uint8_t* pixels = static_cast<uint8_t*>(std::calloc(size, 1));
    for (uint32_t row = 0; row < side; ++row) {
      expandRow(source.data() + 2 * size_t{side} * row, pixels + (side - 1 - row) * stride, side);
    }
    if (streaming) FinishStreamingRows();
    benchmark::DoNotOptimize(pixels);
    benchmark::ClobberMemory();
    std::free(pixels);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.counters["baseline_id"] = FloorId(heap, 24, side);
}
#endif

constexpr uint32_t kDirectSides[] = {64, 256, 512, 1024, 1448, 2048};

template <typename... Args>
void Register(const std::string& name, Args... args) {
  benchmark::RegisterBenchmark(name.c_str(), args...)
      ->Unit(benchmark::kMicrosecond)
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
}

}  // namespace

int main(int argc, char** argv) {
  struct Picture {
    fixtures::Variant variant;
    uint32_t side;
  };
  std::vector<Picture> pictures;
  for (uint32_t side : kDirectSides) pictures.push_back({fixtures::Variant::ShortDC, side});
  pictures.push_back({fixtures::Variant::ShortPP, 2048});
  pictures.push_back({fixtures::Variant::Shortpp, 2048});

  std::map<int, std::string> names;
  for (Heap heap : {Heap::Reused, Heap::Fresh}) {
    const std::string state = std::string("/") + HeapName(heap) + "_heap";
    for (const Picture& p : pictures) {
      const int depth = fixtures::DepthOf(p.variant);
      const std::string size = std::to_string(p.side) + "x" + std::to_string(p.side);
      const std::string floor = "floor/" + std::to_string(depth) + "bit_" + size + state;
      Register(floor, BM_Floor, depth, p.side, heap);
      names[FloorId(heap, depth, p.side)] = floor;
      Register("GetPicture_memory/" + std::string(fixtures::VariantName(p.variant)) + "_" + size + state, BM_GetPicture,
               p.variant, p.side, heap);
#ifdef KVR_STREAMING_DIRECT_ROWS
      if (depth != 24) continue;
      Register("direct_rows_ordinary/" + size + state, BM_DirectRows, p.side, heap, false);
      Register("direct_rows_streaming/" + size + state, BM_DirectRows, p.side, heap, true);
#endif
    }
  }
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(names);
  benchmark::Shutdown();
  return 0;
}
