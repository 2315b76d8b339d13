// How many threads a quantisation should take: `kvr encode --variant PP` of photograph-like
// pictures (the fixture builder's gradients and noise, thousands of colour words), through the
// encoder as the tool calls it, with libimagequant's OpenMP threads set as the tool sets them.
//
// Two baselines, measured in the same run:
//   1. one 640 x 480 picture on one thread, against 2, 4 and every processor's worth of threads;
//   2. one picture for each processor, all at once on as many threads of ours (as --jobs does)
//      with one quantiser thread each, against the same with every processor's worth each
//      (OpenMP's default: processors x processors threads).
// Beside each time, processor_s: the processor time of all the process's threads. The claims to
// check (palette_quantise.h): a few threads help one picture, many do not; and parallel encodes
// gain nothing from more than one quantiser thread each, which only burn processor time.
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_ratio.h"
#include "core/jobs.h"
#include "encode/encoder.h"
#include "kvr_fixtures.h"

namespace {

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;

kvr::RgbImage Photo(uint32_t seed) {
  kvr::RgbImage image;
  image.width = kWidth;
  image.height = kHeight;
  image.rgb = fixtures::PhotoLikeRgb(kWidth, kHeight, seed);
  return image;
}

// Processor time spent by the whole process so far, every thread's, in seconds.
double ProcessSeconds() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  const long seconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec;
  const long micros = usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
  return static_cast<double>(seconds) + static_cast<double>(micros) / 1e6;
}

void EncodeOrAbort(const kvr::RgbImage& image) {
  encoder::EncodeOptions options;
  options.variant = KVR_VARIANT_PP;
  encoder::EncodedPicture picture;
  if (!encoder::EncodePicture(image, options, &picture).ok() || !picture.quantised) std::abort();
  benchmark::DoNotOptimize(picture.bytes.data());
}

// One picture, its quantisation on `threads` threads.
void BM_OnePicture(benchmark::State& state, unsigned threads, int id, int baseline) {
  const kvr::RgbImage image = Photo(1);
  encoder::SetQuantiserThreads(threads);
  const double before = ProcessSeconds();
  for (auto _ : state) EncodeOrAbort(image);
  state.counters["processor_s"] = (ProcessSeconds() - before) / static_cast<double>(state.iterations());
  state.counters["threads"] = threads;
  state.counters[id != 0 ? "id" : "baseline_id"] = id != 0 ? id : baseline;
}

// One picture a processor, each on a thread of its own whose quantisation takes `threads`.
void BM_PicturesAtOnce(benchmark::State& state, unsigned threads, int id, int baseline) {
  const unsigned count = kvr::ProcessorCount();
  std::vector<kvr::RgbImage> images;
  for (unsigned i = 0; i < count; ++i) images.push_back(Photo(i + 1));
  const double before = ProcessSeconds();
  for (auto _ : state) {
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < count; ++i) {
      workers.emplace_back([&images, i, threads] {
        encoder::SetQuantiserThreads(threads);
        EncodeOrAbort(images[i]);
      });
    }
    for (std::thread& worker : workers) worker.join();
  }
  state.counters["processor_s"] = (ProcessSeconds() - before) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
  state.counters["pictures"] = count;
  state.counters["threads_each"] = threads;
  state.counters[id != 0 ? "id" : "baseline_id"] = id != 0 ? id : baseline;
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned processors = kvr::ProcessorCount();
  const std::string all = std::to_string(processors);
  const std::string one = "one_picture_640x480/";
  const std::string many = all + "_pictures_at_once/";
  std::vector<benchmark::internal::Benchmark*> runs = {
      benchmark::RegisterBenchmark((one + "1_thread").c_str(), BM_OnePicture, 1u, 1, 0),
      benchmark::RegisterBenchmark((one + "2_threads").c_str(), BM_OnePicture, 2u, 0, 1),
      benchmark::RegisterBenchmark((one + "4_threads").c_str(), BM_OnePicture, 4u, 0, 1),
      benchmark::RegisterBenchmark((one + all + "_threads").c_str(), BM_OnePicture, processors, 0, 1),
      benchmark::RegisterBenchmark((many + "1_thread_each").c_str(), BM_PicturesAtOnce, 1u, 2, 0),
      benchmark::RegisterBenchmark((many + "4_threads_each").c_str(), BM_PicturesAtOnce, 4u, 0, 2),
      benchmark::RegisterBenchmark((many + all + "_threads_each").c_str(), BM_PicturesAtOnce, processors, 0, 2),
  };
  for (benchmark::internal::Benchmark* b : runs) {
    b->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios({{1, one + "1_thread"}, {2, many + "1_thread_each"}});
  benchmark::Shutdown();
  return 0;
}
