// GetPicture from memory on 2048 × 2048 pictures of each depth, against copying the same number
// of output bytes with memcpy into a new block, measured in the same run.
#include <cstdlib>
#include <cstring>
#include <map>

#include "bench_ratio.h"
#include "kvr_fixtures.h"
#include "meran_exports.h"
#include "picture_decode.h"
#include "platform_portable.h"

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
    PlatformHostFree(info);
    PlatformHostFree(bits);
    PortableResetCalls();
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
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(names);
  benchmark::Shutdown();
  return 0;
}
