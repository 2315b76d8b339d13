// How the PNG writer's filters and levels were chosen (docs/benchmarks.md, "PNG writing"): the
// 30 distinct pictures of kvr_bench's pack, decoded, their rows filtered with each of PNG's five
// filters and with libpng's adaptive choice among them (for each row the smallest sum of
// absolute differences), compressed in memory by libdeflate at every level, against libpng at
// its defaults over the same rows (medians of 3). It prints total bytes and time a picture, for
// indexed and direct-colour pictures apart, then the writer's choice (indexed rows unfiltered,
// RGB rows with Sub) at every level against libpng over all 30.
#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert_pictures.h"
#include "core/decoded_picture.h"
#include "core/output_file.h"
#include "core/pack_listing.h"
#include "libpng_baseline.h"

namespace {

using Clock = std::chrono::steady_clock;

// The first five values are PNG's own filter type numbers, 0 to 4, and Filtered writes them into
// the stream as they are. kAdaptive is no PNG type: it only asks Filtered to choose one for each
// row. kFilterNames follows the same order.
enum Filter { kNone, kSub, kUp, kAverage, kPaeth, kAdaptive };
const char* const kFilterNames[] = {"none", "Sub", "Up", "Average", "Paeth", "adaptive"};

// Picks the neighbour nearest to a + b - c, ties going to a, then b, the order PNG decoders
// expect. For a = 10, b = 20, c = 12 the estimate is 18, the distances are 8, 2 and 6, and b is
// returned.
int Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// PNG rows: 4-bit indexes packed two a byte.
std::vector<std::vector<uint8_t>> RowsOf(const kvr::DecodedPicture& picture) {
  std::vector<std::vector<uint8_t>> rows;
  for (uint32_t y = 0; y < picture.height(); ++y) {
    const uint8_t* from = picture.Row(y);
    if (picture.depth() == 4) {
      // An odd width rounds up: 5 pixels take 3 bytes, and the last low half stays 0.
      std::vector<uint8_t> row((picture.width() + 1) / 2, 0);
      // The left pixel goes in the high half, as PNG orders them: indexes 3 and 10 become 0x3A.
      for (uint32_t x = 0; x < picture.width(); ++x) row[x / 2] |= static_cast<uint8_t>(from[x] << (x % 2 ? 0 : 4));
      rows.push_back(row);
    } else {
      rows.emplace_back(from, from + picture.rowBytes());
    }
  }
  return rows;
}

// Neighbours left of the row or above the first one count as 0. The prediction reads the
// unfiltered bytes, so `out` must not be the row itself. The difference wraps modulo 256, which a
// decoder undoes by adding: 5 - 10 is stored as 251.
void FilterRow(int type, const std::vector<uint8_t>& row, const std::vector<uint8_t>* above, size_t bpp, uint8_t* out) {
  for (size_t i = 0; i < row.size(); ++i) {
    const int a = i >= bpp ? row[i - bpp] : 0, b = above ? (*above)[i] : 0, c = above && i >= bpp ? (*above)[i - bpp] : 0;
    const int predicted = type == kSub ? a : type == kUp ? b : type == kAverage ? (a + b) / 2 : type == kPaeth ? Paeth(a, b, c) : 0;
    out[i] = static_cast<uint8_t>(row[i] - predicted);
  }
}

// Returns the stream PNG compresses: for each row its filter type byte, then the filtered bytes.
// It needs at least one row, and rows of equal length, since both buffers are sized from the
// first.
std::vector<uint8_t> Filtered(const std::vector<std::vector<uint8_t>>& rows, size_t bpp, int filter) {
  std::vector<uint8_t> out, trial(rows[0].size()), best(rows[0].size());
  for (size_t y = 0; y < rows.size(); ++y) {
    const std::vector<uint8_t>* above = y > 0 ? &rows[y - 1] : nullptr;
    int chosen = filter;
    if (filter == kAdaptive) {
      long least = -1;
      for (int type = kNone; type <= kPaeth; ++type) {
        FilterRow(type, rows[y], above, bpp, trial.data());
        long sum = 0;
        // Bytes count as signed differences, so 251 adds 5, not 251.
        for (uint8_t v : trial) sum += v < 128 ? v : 256 - v;
        // A negative `least` means no type has been tried yet; on a tie the lower type stays.
        if (least < 0 || sum < least) {
          least = sum;
          best = trial;
          chosen = type;
        }
      }
    } else {
      FilterRow(filter, rows[y], above, bpp, best.data());
    }
    out.push_back(static_cast<uint8_t>(chosen));
    out.insert(out.end(), best.begin(), best.end());
  }
  return out;
}

// The output buffer has libdeflate's worst-case size, so the compression cannot run out of room.
// The compressor is made anew for each picture, and that cost is part of the measured time.
size_t Compressed(const std::vector<uint8_t>& filtered, int level) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
  std::vector<uint8_t> out(libdeflate_zlib_compress_bound(compressor, filtered.size()));
  const size_t length = libdeflate_zlib_compress(compressor, filtered.data(), filtered.size(), out.data(), out.size());
  libdeflate_free_compressor(compressor);
  return length;
}

struct Figure {
  size_t bytes = 0;
  double msPerPicture = 0;
};

// Medians of 3 of `run` over the pictures that `take` picks.
template <typename Run>
Figure Measure(const std::vector<kvr::DecodedPicture>& pictures, bool (*take)(const kvr::DecodedPicture&), Run run) {
  // `take` must accept at least one picture, because the time is divided by the number taken.
  std::vector<double> times;
  Figure figure;
  for (int repetition = 0; repetition < 3; ++repetition) {
    size_t bytes = 0, count = 0;
    const Clock::time_point start = Clock::now();
    for (const kvr::DecodedPicture& picture : pictures) {
      if (!take(picture)) continue;
      bytes += run(picture);
      ++count;
    }
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count() / static_cast<double>(count));
    // Overwritten, not summed: each repetition compresses the same pictures, so one repetition's
    // total is the figure.
    figure.bytes = bytes;
  }
  std::sort(times.begin(), times.end());
  // With three sorted times, index 1 is the median.
  figure.msPerPicture = times[1];
  return figure;
}

// The stream starts empty, so the position after writing is the PNG's whole size, signature and
// chunks included, where Compressed counts the zlib data alone. Closing the temporary file deletes
// it.
size_t LibpngBytes(const kvr::DecodedPicture& picture) {
  FILE* file = std::tmpfile();
  if (file == nullptr || !bench::WriteWithLibpng(file, picture)) std::abort();
  const long length = std::ftell(file);
  std::fclose(file);
  return static_cast<size_t>(length);
}

bool Indexed(const kvr::DecodedPicture& picture) { return picture.indexed(); }
bool Direct(const kvr::DecodedPicture& picture) { return !picture.indexed(); }
bool Every(const kvr::DecodedPicture&) { return true; }

}  // namespace

int main() {
  const std::string folder = KVR_BENCH_SCRATCH;
  if (!kvr::MakeFolders(folder).ok()) return 1;
  const std::vector<std::vector<uint8_t>> encoded = bench::EncodedPictures(640, 480);
  const std::string pack = folder + "/filter-pictures.kvr";
  // The count equals the number of encoded pictures, so the pack holds each exactly once and the
  // loop below decodes them all.
  bench::WritePack(pack, encoded, encoded.size());
  kvr::PackListing listing;
  if (!kvr::ListPack(pack, &listing).ok()) return 1;
  std::vector<kvr::DecodedPicture> pictures(encoded.size());
  for (size_t i = 0; i < pictures.size(); ++i) {
    if (!kvr::DecodePicture(kvr::PictureAt::Entry(pack, listing, i), &pictures[i]).ok()) return 1;
  }
  const int levels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  for (const bool indexed : {true, false}) {
    bool (*take)(const kvr::DecodedPicture&) = indexed ? Indexed : Direct;
    const Figure base = Measure(pictures, take, LibpngBytes);
    std::printf("%s pictures: libpng's defaults %zu bytes, %.2f ms a picture\n", indexed ? "Indexed" : "Direct-colour",
                base.bytes, base.msPerPicture);
    for (int filter = kNone; filter <= kAdaptive; ++filter) {
      std::printf("  %-9s", kFilterNames[filter]);
      for (const int level : levels) {
        // Packing, filtering and compressing are all inside the timed call. The filter distance is
        // the bytes of a whole pixel: 3 for RGB, and 1 for indexed rows, the least PNG allows even
        // when two pixels share a byte.
        const Figure f = Measure(pictures, take, [&](const kvr::DecodedPicture& p) {
          return Compressed(Filtered(RowsOf(p), p.indexed() ? 1 : 3, filter), level);
        });
        std::printf(" L%d %zu (%.2f ms)", level, f.bytes, f.msPerPicture);
      }
      std::printf("\n");
    }
  }
  // Measured again over all pictures, so that both sides of the ratios below cover the same set.
  const Figure base = Measure(pictures, Every, LibpngBytes);
  std::printf("\nThe writer's filters (indexed none, RGB Sub), all pictures, against libpng's defaults "
              "(%zu bytes, %.2f ms a picture):\n", base.bytes, base.msPerPicture);
  for (const int level : levels) {
    const Figure f = Measure(pictures, Every, [&](const kvr::DecodedPicture& p) {
      return Compressed(Filtered(RowsOf(p), p.indexed() ? 1 : 3, p.indexed() ? kNone : kSub), level);
    });
    // Ratios under 1 favour libdeflate: 5 ms against libpng's 20 ms prints as 0.25x the time.
    std::printf("  level %2d: %.2fx the time, %.3fx the size\n", level, f.msPerPicture / base.msPerPicture,
                static_cast<double>(f.bytes) / static_cast<double>(base.bytes));
  }
  return 0;
}
