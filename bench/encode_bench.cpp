// The encoder's quantisation, and how many threads a quantisation should take.
//
// Quantisation: `kvr encode`'s encoder (libkvr's, one quantisation) of photograph-like 640 x 480
// pictures at 256 and 16 colours, on one quantiser thread, against one plain libimagequant pass
// over the same pixels (quantise and map, the same settings) in the same run; beside it the
// earlier two-run quantisation alone (bench/baseline), which was the bulk of an encode before.
// Then a table (quantise_table.h) of flat-area shares and PSNR, with and without dithering.
//
// Threads: how many threads a quantisation should take: `kvr encode --variant PP` of photograph-like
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
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <libimagequant.h>
#include <omp.h>

#include "bench_ratio.h"
#include "core/jobs.h"
#include "encode/encoder.h"
#include "kvr_fixtures.h"
#include "quantise_table.h"
#include "two_pass_quantise.h"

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

constexpr uint32_t kQuantisePictures = 2;

enum class Quantiser { kPlainPass, kEncoder, kTwoPass };

// One libimagequant pass as a program would make it: RGBA in, quantised and mapped, on one thread.
void PlainPass(const kvr::RgbImage& image, uint32_t colours, bool dither) {
  const int threadsBefore = omp_get_max_threads();
  omp_set_num_threads(1);
  const size_t pixels = size_t{image.width} * image.height;
  std::vector<uint8_t> rgba(4 * pixels);
  for (size_t k = 0; k < pixels; ++k) {
    for (int c = 0; c < 3; ++c) rgba[4 * k + c] = image.rgb[3 * k + c];
    rgba[4 * k + 3] = 255;
  }
  liq_attr* attr = liq_attr_create();
  liq_set_max_colors(attr, static_cast<int>(colours));
  liq_image* liqImage = liq_image_create_rgba(attr, rgba.data(), static_cast<int>(image.width),
                                              static_cast<int>(image.height), 0);
  liq_result* result = nullptr;
  if (liq_image_quantize(liqImage, attr, &result) != LIQ_OK) std::abort();
  liq_set_dithering_level(result, dither ? 1.0f : 0.0f);
  std::vector<uint8_t> indexes(pixels);
  if (liq_write_remapped_image(result, liqImage, indexes.data(), indexes.size()) != LIQ_OK) std::abort();
  benchmark::DoNotOptimize(liq_get_palette(result));
  liq_result_destroy(result);
  liq_image_destroy(liqImage);
  liq_attr_destroy(attr);
  omp_set_num_threads(threadsBefore);
}

void EncodeOneThread(const kvr::RgbImage& image, uint32_t colours, bool dither) {
  encoder::EncodeOptions options;
  options.variant = colours == 16 ? KVR_VARIANT_pp : KVR_VARIANT_PP;
  options.dither = dither;
  encoder::SetQuantiserThreads(1);
  encoder::EncodedPicture picture;
  if (!encoder::EncodePicture(image, options, &picture).ok() || !picture.quantised) std::abort();
  benchmark::DoNotOptimize(picture.bytes.data());
}

void TwoPass(const kvr::RgbImage& image, uint32_t colours, bool dither) {
  const libkvr::RgbPixels pixels{image.width, image.height, image.rgb.data()};
  std::vector<uint16_t> palette;
  std::vector<uint8_t> indexes;
  if (baseline::TwoPassQuantiseToWords(pixels, colours, {dither, 1, nullptr, nullptr}, &palette, &indexes) != KVR_OK) {
    std::abort();
  }
  benchmark::DoNotOptimize(indexes.data());
}

// kQuantisePictures photograph-like pictures quantised to `colours` by `quantiser`.
void BM_Quantise(benchmark::State& state, Quantiser quantiser, uint32_t colours, bool dither, int id, int baseline) {
  std::vector<kvr::RgbImage> images;
  for (uint32_t i = 0; i < kQuantisePictures; ++i) images.push_back(Photo(i + 1));
  for (auto _ : state) {
    for (const kvr::RgbImage& image : images) {
      switch (quantiser) {
        case Quantiser::kPlainPass: PlainPass(image, colours, dither); break;
        case Quantiser::kEncoder: EncodeOneThread(image, colours, dither); break;
        case Quantiser::kTwoPass: TwoPass(image, colours, dither); break;
      }
    }
  }
  state.counters["items"] = kQuantisePictures;
  state.counters[id != 0 ? "id" : "baseline_id"] = id != 0 ? id : baseline;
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
  std::vector<benchmark::internal::Benchmark*> quantise;
  std::map<int, std::string> baselines;
  int id = 10;
  for (const auto& [colours, dither] : {std::pair{256u, false}, std::pair{16u, false}, std::pair{256u, true}}) {
    const std::string name = "quantise_640x480/" + std::to_string(colours) + (dither ? "_dithered/" : "/");
    baselines[id] = name + "plain_libimagequant_pass";
    quantise.push_back(benchmark::RegisterBenchmark(baselines[id].c_str(), BM_Quantise, Quantiser::kPlainPass,
                                                    colours, dither, id, 0));
    quantise.push_back(benchmark::RegisterBenchmark((name + "kvr_encode").c_str(), BM_Quantise, Quantiser::kEncoder,
                                                    colours, dither, 0, id));
    quantise.push_back(benchmark::RegisterBenchmark((name + "two_run_quantisation_before").c_str(), BM_Quantise,
                                                    Quantiser::kTwoPass, colours, dither, 0, id));
    ++id;
  }
  for (benchmark::internal::Benchmark* b : quantise) {
    b->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMillisecond);
  }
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
  baselines[1] = one + "1_thread";
  baselines[2] = many + "1_thread_each";
  reporter.PrintRatios(baselines);
  bench::PrintQuantiseTable();
  benchmark::Shutdown();
  return 0;
}
