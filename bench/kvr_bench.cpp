// kvr convert's throughput: a pack of 1,000 pictures of 640 x 480 (the demonstration pictures of
// the five variants in turn) converted to PNG by the built tool, with --jobs 1 and with its
// default of one job per processor, against a baseline measured in the same run: libpng alone
// (through the tool's thin writer) compressing the same decoded pixels, held in memory, into
// 1,000 PNG files on one thread. The claim to check: the tool's own work is small beside PNG
// compression, and the jobs divide what is left.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_ratio.h"
#include "core/decoded_picture.h"
#include "core/jobs.h"
#include "core/output_file.h"
#include "core/pack_listing.h"
#include "core/picture_output.h"
#include "demo_pictures.h"

namespace {

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;
constexpr size_t kPictures = 1000;
constexpr size_t kDistinct = 5;  // one picture of each variant, repeated

struct Setup {
  std::string folder;
  std::string pack;
};

Setup MakePack() {
  Setup setup;
  setup.folder = KVR_BENCH_SCRATCH;
  if (!kvr::MakeFolders(setup.folder).ok()) std::abort();
  std::vector<demo::Picture> distinct;
  for (size_t i = 0; i < kDistinct; ++i) distinct.push_back(demo::SeriesPicture(i, kWidth, kHeight));
  std::vector<demo::Picture> pictures;
  for (size_t i = 0; i < kPictures; ++i) pictures.push_back(distinct[i % kDistinct]);
  const std::vector<uint8_t> bytes = demo::PackBytes(pictures);
  setup.pack = setup.folder + "/pack-1000-640x480.kvr";
  if (!kvr::WriteWholeFile(setup.pack, bytes.data(), bytes.size(), true).ok()) std::abort();
  return setup;
}

const Setup& TheSetup() {
  static const Setup setup = MakePack();
  return setup;
}

int RunTool(const std::vector<std::string>& args) {
  std::vector<char*> argv = {const_cast<char*>(KVR_TOOL)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    execv(KVR_TOOL, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_LibpngBaseline(benchmark::State& state) {
  const Setup& setup = TheSetup();
  kvr::PackListing listing;
  if (!kvr::ListPack(setup.pack, &listing).ok()) {
    state.SkipWithError("libkvr cannot list the pack");
    return;
  }
  std::vector<kvr::DecodedPicture> pictures(kDistinct);
  for (size_t i = 0; i < kDistinct; ++i) {
    if (!kvr::DecodePicture(kvr::PictureAt::Entry(setup.pack, listing, i), &pictures[i]).ok()) {
      state.SkipWithError("libkvr cannot decode a picture");
      return;
    }
  }
  const std::string out = setup.folder + "/baseline";
  if (!kvr::MakeFolders(out).ok()) {
    state.SkipWithError("cannot create the baseline's folder");
    return;
  }
  for (auto _ : state) {
    for (size_t i = 0; i < kPictures; ++i) {
      FILE* file = std::fopen((out + "/" + std::to_string(i) + ".png").c_str(), "wb");
      if (file == nullptr || !kvr::WritePictureAsPng(file, pictures[i % kDistinct], kvr::PngCompression::Default).ok()) std::abort();
      std::fclose(file);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPictures));
  state.counters["id"] = 1;
}

void BM_KvrConvert(benchmark::State& state, int jobs) {
  const Setup& setup = TheSetup();
  std::vector<std::string> args = {"convert", setup.pack, "-o", setup.folder + "/kvr", "--force", "--quiet"};
  if (jobs > 0) args.push_back("--jobs=" + std::to_string(jobs));
  for (auto _ : state) {
    if (RunTool(args) != 0) {
      state.SkipWithError("kvr convert failed");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPictures));
  state.counters["jobs"] = jobs > 0 ? jobs : kvr::ProcessorCount();
  state.counters["baseline_id"] = 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string defaultJobs = "kvr_convert/jobs_default_" + std::to_string(kvr::ProcessorCount());
  // Each run takes seconds: one iteration a repetition, three repetitions, the median reported.
  for (benchmark::internal::Benchmark* b :
       {benchmark::RegisterBenchmark("libpng_baseline/1000_pictures_640x480", BM_LibpngBaseline),
        benchmark::RegisterBenchmark("kvr_convert/jobs_1", BM_KvrConvert, 1),
        benchmark::RegisterBenchmark(defaultJobs.c_str(), BM_KvrConvert, 0)}) {
    b->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios({{1, "libpng_baseline/1000_pictures_640x480"}});
  benchmark::Shutdown();
  return 0;
}
