// GetPicture of the real MERAN.SPI (32-bit) or MERAN.SPH (64-bit) under Wine, from memory, as a
// viewer runs it: both blocks freed with LocalFree after each call. Against the floor of any
// decoder that hands over a new bitmap, done with the Windows heap as the DLL does it: a moveable
// zero-filled block of the output's size (LocalAlloc), locked, the output's bytes copied into it,
// unlocked and freed. Direct colour from 64 × 64 to 2048 × 2048, 8-bit and 4-bit at 2048 × 2048
// for comparison. The two are timed in alternating batches of calls (each batch at least
// kBatchSeconds), and the medians of the batches' times per call are compared. Run by
// scripts/bench.sh:
//   meran_wine_bench MERAN.SPI|MERAN.SPH
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host_harness.h"
#include "kvr_fixtures.h"
#include "plugin_abi.h"

namespace {

const char* const kMeranExports[5] = {"GetPluginInfo", "IsSupported", "GetPictureInfo", "GetPicture",
                                      "GetPreview"};
constexpr int kBatches = 9;
constexpr double kBatchSeconds = 0.02;

double Now() {
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// A DIB row holds whole 32-bit words.
size_t OutputBytes(int depth, uint32_t side) { return size_t{(side * static_cast<uint32_t>(depth) + 31) / 32 * 4} * side; }

struct Picture {
  fixtures::Variant variant;
  uint32_t side;
};

// A picture's two kinds of call: GetPicture and the floor.
class Calls {
 public:
  Calls(const host::Plugin& meran, const Picture& picture)
      : meran_(meran),
        image_(fixtures::MakeImage(picture.variant, picture.side, picture.side, 3)),
        size_(OutputBytes(fixtures::DepthOf(picture.variant), picture.side)),
        source_(size_, 0x5A) {}

  size_t outputBytes() const { return size_; }

  bool Decode() {
    HLOCAL info = nullptr, bits = nullptr;
    const int32_t rc = host::Invoke(meran_[4], "GetPicture", image_.data(), static_cast<int32_t>(image_.size()), 1,
                                    &info, &bits, nullptr, 0);
    if (rc != 0) return false;
    LocalFree(info);
    LocalFree(bits);
    return true;
  }

  // The first call's answer and pixel block checked, so that the timed calls are real decodes.
  bool CheckOnce() {
    HLOCAL info = nullptr, bits = nullptr;
    const int32_t rc = host::Invoke(meran_[4], "GetPicture", image_.data(), static_cast<int32_t>(image_.size()), 1,
                                    &info, &bits, nullptr, 0);
    CHECK(rc == 0) << "GetPicture answers " << rc;
    if (rc != 0) return false;
    const SIZE_T have = LocalSize(bits);
    CHECK(have == size_) << "a pixel block of " << have << " bytes, want " << size_;
    LocalFree(info);
    LocalFree(bits);
    return have == size_;
  }

  void Floor() {
    HLOCAL block = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, static_cast<SIZE_T>(size_));
    void* bytes = LocalLock(block);
    std::memcpy(bytes, source_.data(), size_);
    LocalUnlock(block);
    LocalFree(block);
  }

 private:
  const host::Plugin& meran_;
  fixtures::Bytes image_;
  size_t size_;
  std::vector<uint8_t> source_;
};

// Calls per batch: enough that one batch of the slower kind lasts kBatchSeconds.
int CallsPerBatch(Calls& calls) {
  int n = 1;
  for (;;) {
    const double t0 = Now();
    for (int i = 0; i < n; ++i) calls.Decode();
    if (Now() - t0 >= kBatchSeconds || n >= (1 << 20)) return n;
    n *= 2;
  }
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: meran_wine_bench MERAN.SPI|MERAN.SPH\n");
    return 2;
  }
  const std::string dll = host::WindowsPath(argv[1]);
  host::Plugin meran = host::LoadPlugin(dll, kMeranExports, host::Form::Ansi);
  if (meran.module == nullptr) return 1;

  std::vector<Picture> pictures;
  for (uint32_t side : {64u, 256u, 512u, 1024u, 1448u, 2048u}) pictures.push_back({fixtures::Variant::ShortDC, side});
  pictures.push_back({fixtures::Variant::ShortPP, 2048});
  pictures.push_back({fixtures::Variant::Shortpp, 2048});

  std::printf("GetPicture of %s from memory, both blocks freed (LocalFree), against LocalAlloc + memcpy + "
              "LocalFree of the output size (medians of %d batches)\n",
              dll.c_str(), kBatches);
  std::printf("%-16s %10s %14s %14s %8s\n", "picture", "output", "GetPicture us", "floor us", "ratio");
  for (const Picture& picture : pictures) {
    Calls calls(meran, picture);
    if (!calls.CheckOnce()) continue;
    const int n = CallsPerBatch(calls);
    std::vector<double> decode, floor;
    for (int batch = 0; batch < kBatches; ++batch) {
      double t0 = Now();
      for (int i = 0; i < n; ++i) calls.Decode();
      decode.push_back((Now() - t0) / n);
      t0 = Now();
      for (int i = 0; i < n; ++i) calls.Floor();
      floor.push_back((Now() - t0) / n);
    }
    const double decodeMedian = Median(decode), floorMedian = Median(floor);
    const std::string name = std::string(fixtures::VariantName(picture.variant)) + " " + std::to_string(picture.side) +
                             "x" + std::to_string(picture.side);
    std::printf("%-16s %8.2fMiB %14.2f %14.2f %7.2fx\n", name.c_str(), static_cast<double>(calls.outputBytes()) / (1 << 20),
                1e6 * decodeMedian, 1e6 * floorMedian, decodeMedian / floorMedian);
    std::fflush(stdout);
  }
  host::UnloadPlugin(meran);
  return host::FailureCount() == 0 ? 0 : 1;
}
