// GetArchiveInfo of the real TOBEK.SPI under Wine, on packs of 1,000 to 200,000 tiny entries
// (8-byte DC 1x1 pictures back to back, then a tail), from memory and from a file: the median
// of several listings, the time per entry, and that against the 10,000-entry pack's, so that a
// listing that is not linear on the Win32 heap shows. Run by scripts/bench.sh:
//   tobek_wine_bench TOBEK.SPI [largest pack]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host_harness.h"
#include "kvr_fixtures.h"
#include "plugin_abi.h"

namespace {

const char* const kTobekExports[5] = {"GetPluginInfo", "IsSupported", "GetArchiveInfo", "GetFileInfo", "GetFile"};
constexpr uint32_t kSizes[] = {1000, 10000, 100000, 200000};
constexpr uint32_t kBaselineEntries = 10000;
constexpr int kMostListings = 5;
constexpr double kBudgetSeconds = 4;  // per pack and input, beyond the first listing

double Now() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct Outcome {
  int32_t rc = 0;         // of the last listing
  double medianSeconds = 0;
  int listings = 0;
};

// Lists the pack up to kMostListings times, or fewer once the budget is spent; the first listing
// that does not answer 0 ends the runs. Each block is checked for its size and freed.
Outcome ListRepeatedly(const host::Plugin& tobek, const char* buf, LongPtr len, uint32_t flag, uint32_t entries) {
  Outcome outcome;
  std::vector<double> seconds;
  const double start = Now();
  while (static_cast<int>(seconds.size()) < kMostListings && (seconds.empty() || Now() - start < kBudgetSeconds)) {
    HLOCAL list = nullptr;
    const double t0 = Now();
    outcome.rc = host::Invoke(tobek[3], "GetArchiveInfo", buf, len, flag, &list);
    const double t1 = Now();
    if (outcome.rc != 0) break;
    CHECK(LocalSize(list) == 428u * entries + 1) << entries << " entries: a block of " << LocalSize(list);
    LocalFree(list);
    seconds.push_back(t1 - t0);
  }
  outcome.listings = static_cast<int>(seconds.size());
  if (!seconds.empty()) {
    std::sort(seconds.begin(), seconds.end());
    outcome.medianSeconds = seconds[seconds.size() / 2];
  }
  return outcome;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tobek_wine_bench TOBEK.SPI [largest pack]\n");
    return 2;
  }
  const uint32_t largest = argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 200000;
  const std::string dll = host::WindowsPath(argv[1]);
  host::Plugin tobek = host::LoadPlugin(dll, kTobekExports, host::Form::Ansi);
  if (tobek.module == nullptr) return 1;

  std::printf("GetArchiveInfo of %s, packs of 8-byte DC 1x1 pictures (median of up to %d listings)\n",
              dll.c_str(), kMostListings);
  std::printf("%-7s %9s %9s %12s %10s %s\n", "input", "entries", "listings", "median ms", "us/entry",
              "per entry / at 10,000");
  const fixtures::Bytes picture = fixtures::MakeImage(fixtures::Variant::ShortDC, 1, 1, 3);
  for (int fromFile = 0; fromFile < 2; ++fromFile) {
    double baselinePerEntry = 0;
    for (uint32_t entries : kSizes) {
      if (entries > largest) break;
      fixtures::PackBuilder pack;
      for (uint32_t i = 0; i < entries; ++i) pack.Add(picture);
      pack.Gap(64);  // the walk's last window after the last picture fits
      const std::string path = fixtures::ScratchPath("wine-bench-" + std::to_string(entries) + ".kvr");
      if (fromFile) fixtures::WriteFileBytes(path, pack.bytes());
      const char* buf = fromFile ? path.c_str() : reinterpret_cast<const char*>(pack.bytes().data());
      const LongPtr len = fromFile ? 0 : static_cast<LongPtr>(pack.size());
      const Outcome outcome = ListRepeatedly(tobek, buf, len, fromFile ? 0 : 1, entries);
      if (fromFile) DeleteFileA(path.c_str());
      const char* input = fromFile ? "file" : "memory";
      if (outcome.listings == 0) {
        std::printf("%-7s %9u   answers %d: no list block could be had\n", input, entries, outcome.rc);
        continue;
      }
      const double perEntry = outcome.medianSeconds / entries;
      if (entries == kBaselineEntries) baselinePerEntry = perEntry;
      std::printf("%-7s %9u %9d %12.2f %10.3f", input, entries, outcome.listings, 1e3 * outcome.medianSeconds,
                  1e6 * perEntry);
      if (baselinePerEntry > 0) std::printf(" %8.2fx", perEntry / baselinePerEntry);
      std::printf("\n");
      std::fflush(stdout);
    }
  }
  host::UnloadPlugin(tobek);
  return host::FailureCount() == 0 ? 0 : 1;
}
