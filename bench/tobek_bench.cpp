// Tobek's costs: listing packs of 1,000 to 1,000,000 tiny images from memory and from a file,
// per entry against the 10,000-image pack; listing packs of many small and of a few large images,
// counting the platform's reads per entry (one window per image and one after the last: pixel
// data is never read); and extracting a 2048 x 2048 entry into memory against a plain read of the
// same bytes, both timed in the same run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench_ratio.h"
#include "kvr_fixtures.h"
#include "platform_testing.h"
#include "tobek_exports.h"

namespace {

constexpr uint32_t kSide = 2048;
constexpr size_t kTail = 64;  // filler after the last image: the walk reads one more window

struct PackFile {
  std::string path;
  uint32_t entries;
  uint64_t size;
};

// 10,000 PP 16x16 images (774 bytes each) back to back, then the tail.
PackFile SmallPack() {
  fixtures::PackBuilder pack;
  for (uint32_t i = 0; i < 10000; ++i) pack.Add(fixtures::MakeImage(fixtures::Variant::ShortPP, 16, 16, i + 1));
  pack.Gap(kTail);
  const std::string path = fixtures::ScratchPath("bench-small.kvr");
  fixtures::WriteFileBytes(path, pack.bytes());
  return {path, 10000, pack.size()};
}

// 200 PP 2048x2048 images (4 MiB + 518 bytes each), then the tail. Only each image's header and
// palette are written; the pixels are left as holes of zeros, since the listing never reads them.
PackFile LargePack() {
  const std::string path = fixtures::ScratchPath("bench-large.kvr");
  const fixtures::Bytes image = fixtures::MakeImage(fixtures::Variant::ShortPP, kSide, kSide, 7);
  const size_t headAndPalette = 6 + 512;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) std::abort();
  uint64_t at = 0;
  for (uint32_t i = 0; i < 200; ++i) {
    if (pwrite(fd, image.data(), headAndPalette, static_cast<off_t>(at)) != static_cast<ssize_t>(headAndPalette)) {
      std::abort();
    }
    at += image.size();
  }
  const fixtures::Bytes tail(kTail, 0xEE);
  if (pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(at)) != static_cast<ssize_t>(tail.size())) std::abort();
  close(fd);
  return {path, 200, at + kTail};
}

// The reads one listing of `pack` makes, counted on the portable layer's record of calls. The
// count is taken on a thread of its own: a thread that asks for the record keeps recording, and
// the timed listings must run as a host's do, with none.
uint32_t ReadsOfOneListing(const PackFile& pack, bool* ok) {
  uint32_t reads = 0;
  std::thread counter([&] {
    PortableResetCalls();
    HLOCAL list = nullptr;
    *ok = GetArchiveInfo(pack.path.c_str(), 0, 0, &list) == Ok &&
          HostBlockSize(list) == pack.entries * sizeof(fileInfo) + 1;
    for (uint32_t i = 0; i < PortableCallCount(); ++i) reads += PortableCallOp(i) == PlatformOp::Read;
    if (list != nullptr) HostBlockFree(list);
  });
  counter.join();
  return reads;
}

void BM_GetArchiveInfo(benchmark::State& state, const PackFile* pack) {
  bool ok = false;
  const uint32_t reads = ReadsOfOneListing(*pack, &ok);
  if (!ok) {
    state.SkipWithError("the listing failed");
    return;
  }
  if (reads != pack->entries + 1) {
    state.SkipWithError("the listing read more than one window per image and one after");
    return;
  }
  for (auto _ : state) {
    HLOCAL list = nullptr;
    if (GetArchiveInfo(pack->path.c_str(), 0, 0, &list) != Ok) {
      state.SkipWithError("GetArchiveInfo failed");
      break;
    }
    benchmark::DoNotOptimize(list);
    HostBlockFree(list);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * pack->entries);
  state.counters["entries"] = pack->entries;
  state.counters["reads_per_entry"] = static_cast<double>(reads) / pack->entries;
}

// GetFile of a DC 2048x2048 entry (8 MiB + 6 bytes) at a nonzero position into memory, and in
// the same iteration a plain open, read and close of the same bytes into a new buffer. Timed
// manually as the GetFile time; the plain read's time and the ratio are counters.
void BM_GetFileToMemoryVsPlainRead(benchmark::State& state) {
  const fixtures::Bytes small = fixtures::MakeImage(fixtures::Variant::ShortPP, 16, 16, 1);
  const fixtures::Bytes large = fixtures::MakeImage(fixtures::Variant::ShortDC, kSide, kSide, 9);
  fixtures::PackBuilder pack;
  pack.Add(small).Add(large).Gap(kTail);
  const std::string path = fixtures::ScratchPath("bench-entry.kvr");
  fixtures::WriteFileBytes(path, pack.bytes());
  const int32_t position = static_cast<int32_t>(small.size());
  const size_t length = large.size();

  using Clock = std::chrono::steady_clock;
  double getFileSeconds = 0;
  double plainSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    HLOCAL block = nullptr;
    const int32_t rc = GetFile(path.c_str(), position, reinterpret_cast<char*>(&block), 0x0100, nullptr, 0);
    const auto t1 = Clock::now();
    if (rc != Ok || HostBlockSize(block) != length) {
      state.SkipWithError("GetFile failed");
      break;
    }
    benchmark::DoNotOptimize(block);
    HostBlockFree(block);

    const auto t2 = Clock::now();
    const int fd = open(path.c_str(), O_RDONLY);
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(length));
    size_t done = 0;
    while (fd >= 0 && done < length) {
      const ssize_t n = pread(fd, buffer + done, length - done, position + static_cast<off_t>(done));
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    if (fd >= 0) close(fd);
    benchmark::DoNotOptimize(buffer);
    benchmark::ClobberMemory();
    const auto t3 = Clock::now();
    std::free(buffer);
    if (done != length) {
      state.SkipWithError("the plain read failed");
      break;
    }
    const double getFile = std::chrono::duration<double>(t1 - t0).count();
    getFileSeconds += getFile;
    plainSeconds += std::chrono::duration<double>(t3 - t2).count();
    state.SetIterationTime(getFile);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
  const double iterations = static_cast<double>(state.iterations());
  if (iterations > 0 && plainSeconds > 0) {
    state.counters["plain_read_ms"] = 1e3 * plainSeconds / iterations;
    state.counters["getfile_ms"] = 1e3 * getFileSeconds / iterations;
    state.counters["ratio_to_plain_read"] = getFileSeconds / plainSeconds;
  }
}

// A pack of `entries` 8-byte DC 1x1 pictures back to back, then the tail: the smallest entries a
// pack can hold, so that a listing's cost is all per entry. Kept in memory and written to a file.
struct TinyPack {
  fixtures::Bytes bytes;
  std::string path;
  uint32_t entries;
};

TinyPack MakeTinyPack(uint32_t entries) {
  const fixtures::Bytes picture = fixtures::MakeImage(fixtures::Variant::ShortDC, 1, 1, 3);
  fixtures::PackBuilder pack;
  for (uint32_t i = 0; i < entries; ++i) pack.Add(picture);
  pack.Gap(kTail);
  TinyPack tiny{pack.bytes(), fixtures::ScratchPath("bench-tiny-" + std::to_string(entries) + ".kvr"), entries};
  fixtures::WriteFileBytes(tiny.path, tiny.bytes);
  return tiny;
}

constexpr uint32_t kTinyBaselineEntries = 10000;  // per-entry times are compared with this size's

// GetArchiveInfo on a tiny-entry pack from memory or from its file, timed per entry: a listing
// in linear time costs the same per entry at every size.
void BM_ListTinyEntries(benchmark::State& state, const TinyPack* pack, bool fromFile) {
  const char* buf = fromFile ? pack->path.c_str() : reinterpret_cast<const char*>(pack->bytes.data());
  const LongPtr len = fromFile ? 0 : static_cast<LongPtr>(pack->bytes.size());
  const uint32_t flag = fromFile ? 0 : 1;
  for (auto _ : state) {
    HLOCAL list = nullptr;
    if (GetArchiveInfo(buf, len, flag, &list) != Ok || HostBlockSize(list) != pack->entries * sizeof(fileInfo) + 1) {
      state.SkipWithError("the listing failed");
      break;
    }
    benchmark::DoNotOptimize(list);
    HostBlockFree(list);
  }
  state.counters["per_entry"] =
      benchmark::Counter(pack->entries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["items"] = pack->entries;
  state.counters[pack->entries == kTinyBaselineEntries ? "id" : "baseline_id"] = fromFile ? 2 : 1;
}

// What any listing of `entries` entries must at least do: get a zero-filled block of the list's
// final size and write every record's bytes into it once. Beyond the caches' and the allocator's
// reach this is mostly the system handing over fresh pages, which GetArchiveInfo pays as well.
void BM_ListBlockAlone(benchmark::State& state, uint32_t entries) {
  const uint32_t length = static_cast<uint32_t>(entries * sizeof(fileInfo) + 1);
  for (auto _ : state) {
    HLOCAL block = PlatformLocalAlloc(length);
    uint8_t* bytes = block == nullptr ? nullptr : static_cast<uint8_t*>(PlatformLocalLock(block));
    if (bytes == nullptr) {
      state.SkipWithError("no block");
      break;
    }
    std::memset(bytes, 0x20, length - 1);
    benchmark::ClobberMemory();
    PlatformLocalUnlock(block);
    PlatformLocalFree(block);
  }
  state.counters["per_entry"] =
      benchmark::Counter(entries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::vector<TinyPack> tiny;
  for (uint32_t entries : {1000u, kTinyBaselineEntries, 100000u, 200000u, 1000000u}) tiny.push_back(MakeTinyPack(entries));
  std::map<int, std::string> names;
  for (bool fromFile : {false, true}) {
    const std::string input = fromFile ? "file" : "memory";
    for (const TinyPack& pack : tiny) {
      const std::string name = "GetArchiveInfo_" + input + "/" + std::to_string(pack.entries) + "_DC_1x1";
      benchmark::RegisterBenchmark(name.c_str(), BM_ListTinyEntries, &pack, fromFile)
          ->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
      if (pack.entries == kTinyBaselineEntries) names[fromFile ? 2 : 1] = name;
    }
  }
  for (const TinyPack& pack : tiny) {
    benchmark::RegisterBenchmark(("list_block_alone/" + std::to_string(pack.entries) + "_entries").c_str(),
                                 BM_ListBlockAlone, pack.entries)
        ->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
  }
  const PackFile small = SmallPack();
  const PackFile large = LargePack();
  benchmark::RegisterBenchmark("GetArchiveInfo/10000_PP_16x16", BM_GetArchiveInfo, &small)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("GetArchiveInfo/200_PP_2048x2048", BM_GetArchiveInfo, &large)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("GetFile_memory_vs_plain_read/DC_2048x2048", BM_GetFileToMemoryVsPlainRead)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(names);
  benchmark::Shutdown();
  std::remove(small.path.c_str());
  std::remove(large.path.c_str());
  for (const TinyPack& pack : tiny) std::remove(pack.path.c_str());
  return 0;
}
