// kvr thumbnail INPUT OUTPUT [--size N]: a PNG thumbnail of a picture, or of a pack as a small
// contact sheet of its first entries, for file managers (the desktop's thumbnailer entry runs it).
// Decoded with libkvr, as the desktop's loaders decode.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <kvr.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>

#include "core/command.h"
#include "core/file_bytes.h"
#include "core/image_scale.h"
#include "core/png_writer.h"
#include "core/status.h"

namespace kvr {

namespace {

constexpr long kDefaultSize = 256;
constexpr long kLargestSize = 4096;
constexpr uint32_t kMostEnlargement = 4;
// A pack's sheet: its first entries in a grid of at most 2 x 2 cells, on a dark ground.
constexpr size_t kSheetColumns = 2;
constexpr size_t kSheetEntries = 4;
const uint8_t kGround[3] = {24, 24, 24};

RgbImage FromPixels(void* pixels, const kvr_picture_info& info) {
  RgbImage image;
  image.width = info.width;
  image.height = info.height;
  const uint8_t* begin = static_cast<const uint8_t*>(pixels);
  image.rgb.assign(begin, begin + size_t{info.width} * info.height * 3);
  kvr_free(pixels);
  return image;
}

// `picture` repeated `factor` times each way, every pixel a square of its colour.
RgbImage Enlarge(const RgbImage& picture, uint32_t factor) {
  RgbImage large(picture.width * factor, picture.height * factor);
  for (uint32_t y = 0; y < large.height; ++y) {
    for (uint32_t x = 0; x < large.width; ++x) {
      const uint8_t* from = picture.At(x / factor, y / factor);
      std::copy(from, from + 3, large.At(x, y));
    }
  }
  return large;
}

// `picture` fitted to a `box` pixels square: scaled down by area averaging when larger, else
// enlarged by the largest whole factor that fits, at most 4.
RgbImage Fit(const RgbImage& picture, uint32_t box) {
  const uint32_t side = std::max(picture.width, picture.height);
  if (side > box) {
    uint32_t width = 0, height = 0;
    FitInside(picture.width, picture.height, box, box, &width, &height);
    return ScaleDown(picture, width, height);
  }
  const uint32_t factor = std::min(box / side, kMostEnlargement);
  return factor > 1 ? Enlarge(picture, factor) : picture;
}

// The first entries of `pack` on a sheet at most `size` pixels square, each fitted to its cell
// and centred in it.
Status DrawSheet(const kvr_pack* pack, uint32_t size, RgbImage* sheet) {
  const size_t count = std::min(kvr_pack_count(pack), kSheetEntries);
  const size_t columns = std::min(count, kSheetColumns);
  const size_t rows = (count + columns - 1) / columns;
  const uint32_t gap = std::max(1u, size / 32);
  const uint32_t cell = (size - gap * static_cast<uint32_t>(columns + 1)) / static_cast<uint32_t>(columns);
  if (cell == 0) return Status::Fail("--size is too small for a sheet");
  *sheet = RgbImage(gap + static_cast<uint32_t>(columns) * (cell + gap), gap + static_cast<uint32_t>(rows) * (cell + gap),
                    kGround[0], kGround[1], kGround[2]);
  for (size_t index = 0; index < count; ++index) {
    kvr_entry entry;
    void* pixels = nullptr;
    kvr_error error = kvr_pack_entry(pack, index, &entry);
    if (error == KVR_OK) error = kvr_pack_decode_alloc(pack, index, KVR_FORMAT_RGB8, &pixels, nullptr, nullptr);
    if (error != KVR_OK) return Status::Fail(std::string(entry.name) + ": " + kvr_strerror(error));
    const RgbImage thumbnail = Fit(FromPixels(pixels, entry.picture), cell);
    const uint32_t x = gap + static_cast<uint32_t>(index % columns) * (cell + gap);
    const uint32_t y = gap + static_cast<uint32_t>(index / columns) * (cell + gap);
    Paste(thumbnail, x + (cell - thumbnail.width) / 2, y + (cell - thumbnail.height) / 2, sheet);
  }
  return Status::Ok();
}

// The thumbnail of the file `input`, whatever KVR it holds, as a viewer shows it.
Status DrawThumbnail(const std::string& input, uint32_t size, RgbImage* thumbnail) {
  // Opened first as every input of the tool is, for the same words when it is no file to read.
  int descriptor = -1;
  uint64_t fileSize = 0;
  Status status = OpenInputFile(input, &descriptor, &fileSize);
  if (!status.ok()) return status;
  close(descriptor);
  kvr_probe_result probe;
  status = FromLibrary(kvr_probe_file(input.c_str(), &probe));
  if (!status.ok()) return status;
  if (probe.kind == KVR_KIND_NEITHER) return Status::Fail("neither a KVR picture nor a KVR pack");
  if (probe.kind == KVR_KIND_PICTURE) {
    void* pixels = nullptr;
    kvr_picture_info info;
    status = FromLibrary(kvr_decode_file(input.c_str(), KVR_FORMAT_RGB8, &pixels, nullptr, &info, nullptr));
    if (status.ok()) *thumbnail = Fit(FromPixels(pixels, info), size);
    return status;
  }
  kvr_pack* pack = nullptr;
  status = FromLibrary(kvr_pack_open_file(input.c_str(), &pack));
  if (!status.ok()) return status;
  if (kvr_pack_count(pack) == 0) {
    status = Status::Fail("a pack cut short inside its first picture");
  } else {
    status = DrawSheet(pack, size, thumbnail);
  }
  kvr_pack_close(pack);
  return status;
}

// Whether `output` is the file `input`, by device and inode, so that another name of it counts
// too. A symbolic link is followed, since the thumbnail is written through it (OutputClaims looks
// at the link itself, which the other commands' rename replaces).
bool IsSameFile(const std::string& input, const std::string& output) {
  struct stat in, out;
  return stat(input.c_str(), &in) == 0 && stat(output.c_str(), &out) == 0 && in.st_dev == out.st_dev &&
         in.st_ino == out.st_ino;
}

// Writes `image` as a PNG file into `path` in place: the file is truncated and written through,
// not replaced, since a file manager may hold it open and read it back through its descriptor.
// A file this made is removed again on failure.
Status WriteInPlace(const std::string& path, const RgbImage& image, PngCompression compression) {
  const bool existed = access(path.c_str(), F_OK) == 0;
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0) return FromErrno("cannot write", errno);
  FILE* stream = fdopen(descriptor, "wb");
  if (stream == nullptr) {
    close(descriptor);
    return FromErrno("cannot write", errno);
  }
  PngPicture png;
  png.width = image.width;
  png.height = image.height;
  for (uint32_t y = 0; y < image.height; ++y) png.rows.push_back(image.At(0, y));
  Status status = WritePng(stream, png, compression);
  if (std::fflush(stream) != 0 && status.ok()) status = FromErrno("cannot write", errno);
  if (std::fclose(stream) != 0 && status.ok()) status = FromErrno("cannot write", errno);
  if (!status.ok() && !existed) unlink(path.c_str());
  return status;
}

int Run(Invocation& invocation) {
  const ParsedArgs& args = invocation.args();
  const std::string& input = args.operands[0];
  const std::string& output = args.operands[1];
  long size = kDefaultSize;
  const std::string sizeText = args.Value("size", "");
  if (!sizeText.empty() && !ParseNumber(sizeText, 1, kLargestSize, &size)) {
    return invocation.UsageError("--size takes a number from 1 to " + std::to_string(kLargestSize) + ", not '" +
                                 sizeText + "'");
  }
  PngCompression compression = PngCompression::Default;
  if (!CompressionOption(invocation, &compression)) return 2;
  Reporter& report = invocation.report();
  if (IsSameFile(input, output)) {
    report.Fail(output, "the output would replace the input " + input);
    return report.ExitCode();
  }
  RgbImage thumbnail;
  Status status;
  try {
    status = DrawThumbnail(input, static_cast<uint32_t>(size), &thumbnail);
  } catch (const std::bad_alloc&) {
    status = Status::Fail("out of memory");
  }
  if (!status.ok()) {
    report.Fail(input, status);
    return report.ExitCode();
  }
  status = WriteInPlace(output, thumbnail, compression);
  if (!status.ok()) report.Fail(output, status);
  return report.ExitCode();
}

}  // namespace

const Command& ThumbnailCommand() {
  static const Command command = {
      "thumbnail",
      "INPUT OUTPUT",
      "a PNG thumbnail of a picture or a pack, for file managers",
      "Writes a thumbnail of INPUT into OUTPUT, always as PNG whatever OUTPUT is named, its larger\n"
      "side at most N pixels (--size, 256 by default). A picture larger than that is scaled down\n"
      "by area averaging, keeping its proportions; a smaller one is enlarged by the largest whole\n"
      "factor that fits, at most 4, every pixel a square. A pack becomes a small contact sheet of\n"
      "its first entries, up to 2 x 2, each fitted to its cell in the same way. This is what the\n"
      "desktop's thumbnailer entry runs for file managers, which make OUTPUT before they run it and\n"
      "may read it back through a descriptor they keep open: so, unlike every other command, it\n"
      "writes OUTPUT in place even when it exists, without --force, and a thumbnail that fails\n"
      "half way may leave OUTPUT cut short. OUTPUT may not be INPUT.\n",
      {{"size", 's', "N", "the larger side at most N pixels, 1 to 4096 (default 256)"}, kCompressionOption},
      2,
      2,
      Run,
  };
  return command;
}

}  // namespace kvr
