#include "core/png_writer.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace kvr {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The compressed stream is split into IDAT chunks of this many bytes (the last one shorter); a
// chunk may hold up to 2^31 - 1, but readers that stream a file read it a chunk at a time.
constexpr size_t kIdatLength = size_t{1} << 18;
// The largest width or height PNG allows.
constexpr uint64_t kLargestSide = 0x7FFFFFFF;

// The filter types of PNG's filter method 0 that the writer uses.
constexpr uint8_t kFilterNone = 0;
constexpr uint8_t kFilterSub = 1;

void PutBe32(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value >> 24);
  at[1] = static_cast<uint8_t>(value >> 16);
  at[2] = static_cast<uint8_t>(value >> 8);
  at[3] = static_cast<uint8_t>(value);
}

// Chunks written to a stream; the first failed write is kept and every later one skipped.
class ChunkWriter {
 public:
  explicit ChunkWriter(FILE* stream) : stream_(stream) {}

  void Bytes(const void* data, size_t length) {
    if (error_ != 0 || length == 0) return;
    errno = 0;  // a write that fails without a reason is EIO, not an older error's
    if (std::fwrite(data, 1, length, stream_) != length) error_ = errno != 0 ? errno : EIO;
  }

  // Length, type, data, and the CRC of type and data.
  void Chunk(const char* type, const uint8_t* data, size_t length) {
    uint8_t head[8];
    PutBe32(head, static_cast<uint32_t>(length));
    std::memcpy(head + 4, type, 4);
    uint32_t crc = libdeflate_crc32(0, head + 4, 4);
    if (length != 0) crc = libdeflate_crc32(crc, data, length);  // of no buffer it answers 0
    uint8_t tail[4];
    PutBe32(tail, crc);
    Bytes(head, sizeof head);
    Bytes(data, length);
    Bytes(tail, sizeof tail);
  }

  int error() const { return error_; }

 private:
  FILE* stream_;
  int error_ = 0;
};

// Bytes of one row as PNG holds it, without its filter byte.
size_t RowBytes(const PngPicture& picture) {
  const size_t width = picture.width;
  if (!picture.indexed) return width * 3;
  return picture.bitDepth == 4 ? (width + 1) / 2 : width;
}

// Row `y` behind its filter byte, as the deflate stream takes it, into `to` (RowBytes + 1
// bytes). Indexed rows go unfiltered and RGB rows with Sub: on kvr_bench's pictures, at every
// level from 1 to 12, that is the smallest of the five filters and of libpng's adaptive choice
// among them (which costs several times the time of one filter); see docs/benchmarks.md.
void FilterRow(const PngPicture& picture, uint32_t y, size_t rowBytes, uint8_t* to) {
  const uint8_t* from = picture.rows[y];
  if (!picture.indexed) {
    *to++ = kFilterSub;
    const size_t left = rowBytes < 3 ? rowBytes : 3;
    std::memcpy(to, from, left);
    for (size_t i = 3; i < rowBytes; ++i) to[i] = static_cast<uint8_t>(from[i] - from[i - 3]);
  } else if (picture.bitDepth == 4) {
    *to++ = kFilterNone;
    for (uint32_t x = 0; x + 1 < picture.width; x += 2) to[x / 2] = static_cast<uint8_t>(from[x] << 4 | (from[x + 1] & 0x0F));
    if (picture.width % 2 != 0) to[rowBytes - 1] = static_cast<uint8_t>(from[picture.width - 1] << 4);
  } else {
    *to++ = kFilterNone;
    std::memcpy(to, from, rowBytes);
  }
}

// What is wrong with `picture` as a PNG file, or empty.
const char* Problem(const PngPicture& picture) {
  if (picture.width == 0 || picture.height == 0 || picture.width > kLargestSide || picture.height > kLargestSide) {
    return "cannot write PNG: no such size";
  }
  if (picture.rows.size() != picture.height) return "cannot write PNG: rows missing";
  if (picture.indexed && (picture.bitDepth != 4 && picture.bitDepth != 8)) return "cannot write PNG: no such depth";
  if (picture.indexed && (picture.palette.empty() || picture.palette.size() > (size_t{1} << picture.bitDepth))) {
    return "cannot write PNG: no such palette";
  }
  return nullptr;
}

// The IDAT chunks of the picture's rows, filtered into one buffer and compressed whole in one
// libdeflate call; false when memory ran out.
bool WriteWholeImage(const PngPicture& picture, int level, ChunkWriter* out) {
  const size_t rowBytes = RowBytes(picture);
  std::vector<uint8_t> filtered((rowBytes + 1) * picture.height);
  for (uint32_t y = 0; y < picture.height; ++y) FilterRow(picture, y, rowBytes, filtered.data() + y * (rowBytes + 1));
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
  if (compressor == nullptr) return false;
  std::vector<uint8_t> compressed;
  try {
    compressed.resize(libdeflate_zlib_compress_bound(compressor, filtered.size()));
  } catch (const std::bad_alloc&) {
    libdeflate_free_compressor(compressor);
    return false;
  }
  // Never 0: the bound always fits.
  const size_t length =
      libdeflate_zlib_compress(compressor, filtered.data(), filtered.size(), compressed.data(), compressed.size());
  libdeflate_free_compressor(compressor);
  for (size_t at = 0; at < length; at += kIdatLength) {
    out->Chunk("IDAT", compressed.data() + at, length - at < kIdatLength ? length - at : kIdatLength);
  }
  return length != 0;
}

// zlib's levels for pictures too large to be filtered and compressed whole: its quickest, its
// default and its smallest.
int StreamedLevel(PngCompression compression) {
  switch (compression) {
    case PngCompression::Fast: return 1;
    case PngCompression::Best: return 9;
    case PngCompression::Default: break;
  }
  return 6;
}

// The IDAT chunks of the picture's rows, filtered a row at a time and compressed by zlib's
// deflate as a stream, a chunk written each time its buffer fills: memory of a row and zlib's
// state, whatever the size of the picture. False when memory ran out.
bool WriteStreamed(const PngPicture& picture, PngCompression compression, ChunkWriter* out) {
  const size_t rowBytes = RowBytes(picture);
  std::vector<uint8_t> row(rowBytes + 1);
  std::vector<uint8_t> chunk(kIdatLength);
  z_stream stream = {};
  if (deflateInit(&stream, StreamedLevel(compression)) != Z_OK) return false;
  stream.next_out = chunk.data();
  stream.avail_out = static_cast<uInt>(chunk.size());
  int result = Z_OK;
  for (uint32_t y = 0; y <= picture.height && result == Z_OK; ++y) {
    const bool last = y == picture.height;
    if (!last) {
      FilterRow(picture, y, rowBytes, row.data());
      stream.next_in = row.data();
      stream.avail_in = static_cast<uInt>(row.size());
    }
    do {
      result = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      if (stream.avail_out == 0 || result == Z_STREAM_END) {
        out->Chunk("IDAT", chunk.data(), chunk.size() - stream.avail_out);
        stream.next_out = chunk.data();
        stream.avail_out = static_cast<uInt>(chunk.size());
      }
    } while (result == Z_OK && (stream.avail_in != 0 || last));
  }
  deflateEnd(&stream);
  return result == Z_STREAM_END;
}

}  // namespace

bool ParsePngCompression(const std::string& text, PngCompression* compression) {
  if (text == "fast") {
    *compression = PngCompression::Fast;
  } else if (text == "default") {
    *compression = PngCompression::Default;
  } else if (text == "best") {
    *compression = PngCompression::Best;
  } else {
    return false;
  }
  return true;
}

// Measured on kvr_bench's pictures (docs/benchmarks.md, "PNG writing"), the compression alone
// against libpng's defaults over the same pixels: level 1 takes 0.19 of the time for 0.98 of the
// size, level 4 0.24 for 0.95, level 6 0.36 for 0.93, level 9 2.0 for 0.91, level 12 (the
// smallest libdeflate makes) 9 for 0.88. Default is level 4: smaller than libpng's default files
// at a quarter of the time.
int DeflateLevel(PngCompression compression) {
  switch (compression) {
    case PngCompression::Fast: return 1;
    case PngCompression::Best: return 12;
    case PngCompression::Default: break;
  }
  return 4;
}

namespace png_writer_detail {

Status WritePng(FILE* stream, const PngPicture& picture, PngCompression compression, size_t wholeImageLimit) {
  if (const char* problem = Problem(picture)) return Status::Fail(problem);
  ChunkWriter out(stream);
  out.Bytes(kSignature, sizeof kSignature);
  uint8_t header[13];
  PutBe32(header, picture.width);
  PutBe32(header + 4, picture.height);
  header[8] = static_cast<uint8_t>(picture.indexed ? picture.bitDepth : 8);
  header[9] = picture.indexed ? 3 : 2;  // colour type: palette, or RGB
  header[10] = 0;                       // compression method: deflate
  header[11] = 0;                       // filter method 0
  header[12] = 0;                       // not interlaced
  out.Chunk("IHDR", header, sizeof header);
  if (picture.indexed) {
    uint8_t palette[256 * 3];
    for (size_t i = 0; i < picture.palette.size(); ++i) {
      palette[3 * i] = picture.palette[i].red;
      palette[3 * i + 1] = picture.palette[i].green;
      palette[3 * i + 2] = picture.palette[i].blue;
    }
    out.Chunk("PLTE", palette, 3 * picture.palette.size());
  }
  bool compressed = false;
  try {
    compressed = (RowBytes(picture) + 1) * picture.height <= wholeImageLimit
                     ? WriteWholeImage(picture, DeflateLevel(compression), &out)
                     : WriteStreamed(picture, compression, &out);
  } catch (const std::bad_alloc&) {
  }
  if (!compressed) return Status::Fail("out of memory");
  out.Chunk("IEND", nullptr, 0);
  errno = 0;
  if (out.error() == 0 && std::fflush(stream) != 0) return FromErrno("cannot write", errno != 0 ? errno : EIO);
  if (out.error() != 0) return FromErrno("cannot write", out.error());
  return Status::Ok();
}

}  // namespace png_writer_detail

Status WritePng(FILE* stream, const PngPicture& picture, PngCompression compression) {
  return png_writer_detail::WritePng(stream, picture, compression, png_writer_detail::kWholeImageLimit);
}

}  // namespace kvr
