// kvr convert's PNG writing: a pack of 1,000 pictures of 640 x 480 (photo-like, flat,
// antialiased, text, gradient and noise content, each encoded as every variant, in turn)
// converted to PNG by the built tool on one job at each --compression, and with its default of
// one job per processor, against a baseline measured in the same run: libpng at its defaults
// (how the tool wrote PNG before, bench/libpng_baseline.cpp) compressing the same decoded pixels,
// held in memory, into 1,000 PNG files on one thread. Beside the times, the files' total size
// against the baseline's. --pictures=N converts a pack of N pictures instead.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_ratio.h"
#include "convert_pictures.h"
#include "core/decoded_picture.h"
#include "core/jobs.h"
#include "core/output_file.h"
#include "core/pack_listing.h"
#include "libpng_baseline.h"

namespace {

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;
size_t pictureCount = 1000;
size_t distinctCount = 0;  // the encoded pictures the pack repeats

struct Setup {
  std::string folder;
  std::string pack;
};

const Setup& TheSetup() {
  static const Setup setup = [] {
    Setup s;
    s.folder = KVR_BENCH_SCRATCH;
    if (!kvr::MakeFolders(s.folder).ok()) std::abort();
    const std::vector<std::vector<uint8_t>> pictures = bench::EncodedPictures(kWidth, kHeight);
    distinctCount = pictures.size();
    s.pack = s.folder + "/pack-" + std::to_string(pictureCount) + "-640x480.kvr";
    bench::WritePack(s.pack, pictures, pictureCount);
    return s;
  }();
  return setup;
}

// The total size of the files in `folder` and below.
uint64_t BytesIn(const std::string& folder) {
  uint64_t total = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) total += entry.file_size();
  }
  return total;
}

// The total PNG bytes each benchmark wrote, for the size ratios.
std::map<std::string, uint64_t>& WrittenBytes() {
  static std::map<std::string, uint64_t> bytes;
  return bytes;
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

const char* const kBaselineName = "libpng_baseline/pictures_640x480";

void BM_LibpngBaseline(benchmark::State& state) {
  const Setup& setup = TheSetup();
  kvr::PackListing listing;
  if (!kvr::ListPack(setup.pack, &listing).ok()) {
    state.SkipWithError("libkvr cannot list the pack");
    return;
  }
  std::vector<kvr::DecodedPicture> pictures(distinctCount);
  for (size_t i = 0; i < distinctCount; ++i) {
    if (!kvr::DecodePicture(kvr::PictureAt::Entry(setup.pack, listing, i), &pictures[i]).ok()) {
      state.SkipWithError("libkvr cannot decode a picture");
      return;
    }
  }
  const std::string out = setup.folder + "/baseline";
  std::filesystem::remove_all(out);
  if (!kvr::MakeFolders(out).ok()) {
    state.SkipWithError("cannot create the baseline's folder");
    return;
  }
  for (auto _ : state) {
    for (size_t i = 0; i < pictureCount; ++i) {
      FILE* file = std::fopen((out + "/" + std::to_string(i) + ".png").c_str(), "wb");
      if (file == nullptr || !bench::WriteWithLibpng(file, pictures[i % distinctCount])) std::abort();
      std::fclose(file);
    }
  }
  WrittenBytes()[kBaselineName] = BytesIn(out);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pictureCount));
  state.counters["bytes"] = static_cast<double>(WrittenBytes()[kBaselineName]);
  state.counters["id"] = 1;
}

void BM_KvrConvert(benchmark::State& state, const std::string& name, const char* compression, int jobs) {
  const Setup& setup = TheSetup();
  const std::string out = setup.folder + "/kvr-" + compression;
  std::vector<std::string> args = {"convert", setup.pack, "-o", out, "--force", "--quiet",
                                   std::string("--compression=") + compression};
  if (jobs > 0) args.push_back("--jobs=" + std::to_string(jobs));
  std::filesystem::remove_all(out);  // what another run left there would count in the size
  for (auto _ : state) {
    if (RunTool(args) != 0) {
      state.SkipWithError("kvr convert failed");
      break;
    }
  }
  WrittenBytes()[name] = BytesIn(out);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pictureCount));
  state.counters["bytes"] = static_cast<double>(WrittenBytes()[name]);
  state.counters["jobs"] = jobs > 0 ? jobs : kvr::ProcessorCount();
  state.counters["baseline_id"] = 1;
}

// Takes --pictures=N out of the arguments.
void TakePictureCount(int* argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp(argv[i], "--pictures=", 11) == 0) {
      pictureCount = std::strtoul(argv[i] + 11, nullptr, 10);
      if (pictureCount == 0) pictureCount = 1;
    } else {
      argv[kept++] = argv[i];
    }
  }
  *argc = kept;
}

}  // namespace

int main(int argc, char** argv) {
  TakePictureCount(&argc, argv);
  std::vector<std::string> names = {kBaselineName};
  std::vector<benchmark::internal::Benchmark*> runs = {
      benchmark::RegisterBenchmark(kBaselineName, BM_LibpngBaseline)};
  for (const char* compression : {"fast", "default", "best"}) {
    const std::string name = std::string("kvr_convert/jobs_1/") + compression;
    runs.push_back(benchmark::RegisterBenchmark(name.c_str(), BM_KvrConvert, name, compression, 1));
    names.push_back(name);
  }
  const std::string defaultJobs = "kvr_convert/jobs_default_" + std::to_string(kvr::ProcessorCount()) + "/default";
  runs.push_back(benchmark::RegisterBenchmark(defaultJobs.c_str(), BM_KvrConvert, defaultJobs, "default", 0));
  names.push_back(defaultJobs);
  // Each run takes seconds: one iteration a repetition, three repetitions, the median reported.
  for (benchmark::internal::Benchmark* b : runs) {
    b->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios({{1, std::string(kBaselineName)}});
  std::printf("\nTotal PNG bytes of %zu pictures against the baseline's (size / baseline size):\n", pictureCount);
  const auto base = WrittenBytes().find(kBaselineName);
  for (const std::string& name : names) {
    const auto found = WrittenBytes().find(name);
    if (found == WrittenBytes().end() || base == WrittenBytes().end() || base->second == 0) continue;
    std::printf("  %-48s %12llu bytes %6.3fx\n", name.c_str(), static_cast<unsigned long long>(found->second),
                static_cast<double>(found->second) / static_cast<double>(base->second));
  }
  benchmark::Shutdown();
  return 0;
}
