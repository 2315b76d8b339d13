// The encoder under `kvr encode` and `kvr pack`, in the tool's terms, over libkvr's kvr_encode
// and pack layout: the variant a user names, the encoded picture, the threads each quantisation
// may take, and packs written through an OutputFile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/output_file.h"
#include "core/rgb_image.h"
#include "core/status.h"
#include "kvr.h"

namespace encoder {

struct EncodeOptions {
  kvr_variant variant = KVR_VARIANT_AUTO;
  bool dither = false;  // Floyd-Steinberg dithering where colours are reduced
};

// The choices a user types: "auto" or a variant's name, case and all ("pp", "PP", "DC", "long4",
// "long8"), as kvr_variant_name names them. False, with `*variant` untouched, for any other text.
bool ParseVariantChoice(const std::string& text, kvr_variant* variant);

struct EncodedPicture {
  kvr_variant variant = KVR_VARIANT_AUTO;  // the variant written
  uint32_t width = 0;
  uint32_t height = 0;
  bool quantised = false;       // the colours were reduced to fit the palette
  uint32_t colours = 0;         // distinct colour words in the picture as written
  std::vector<uint8_t> bytes;   // the whole picture: header, palette, pixels
};

// Encodes `image` as `options` ask, with kvr_encode, on the quantiser threads this thread was
// given (SetQuantiserThreads). Fails with a message for a size outside 1 to 2048 either way, for
// the long 4-bit variant on an odd pixel count, and when the quantiser fails. `*picture` is
// written on success only.
kvr::Status EncodePicture(const kvr::RgbImage& image, const EncodeOptions& options, EncodedPicture* picture);

// libimagequant spreads a quantisation over OpenMP threads, by default one a processor. Measured
// by bench/encode_bench.cpp on a shared machine of 15 processors, for a 640 x 480 picture
// quantised once: 2 and 4 threads take 0.73 and 0.67 times as long as one; 15 take 0.59 times
// as long at nearly three times the processor time of 4, their idle threads spinning against
// everything else. And 15 pictures encoded side by side are done no sooner with 4 or 15 threads
// each than with one (0.91 and 1.04 times the time). So a quantisation takes at most 4 threads,
// and encodes that run at once share the processors.

// The threads each of `parallel` encodes running at once gives its quantisation on `processors`
// processors: an equal share, at least 1, at most kMostQuantiserThreads.
constexpr unsigned kMostQuantiserThreads = 4;
unsigned QuantiserThreadsFor(unsigned parallel, unsigned processors);

// Quantisations started by the calling thread from now on use at most `threads` threads.
void SetQuantiserThreads(unsigned threads);

// Ok when the `length` bytes at `bytes` are exactly one whole KVR picture, as libkvr tells it;
// else why not: "not a KVR picture", "truncated KVR picture: 41 bytes of 42", "not a single KVR
// picture: the picture ends at byte 42 of 43".
kvr::Status CheckKvrPicture(const uint8_t* bytes, size_t length);

// Writes a pack through an OutputFile, laid out by libkvr (kvr_pack_layout): the pack appears
// under its name whole, after Finish, or not at all (when any step fails, or the writer is
// destroyed before Finish).
class PackWriter {
 public:
  // Begins the pack `path`; see OutputFile::Open.
  kvr::Status Open(const std::string& path, bool replace);
  // Appends one KVR picture: `picture` must hold exactly one whole picture (CheckKvrPicture), and
  // the pack must stay within 2^31 - 1 bytes. A picture refused leaves the pack as it was, so the
  // caller may stop or go on; a failed write ends the pack.
  kvr::Status Add(const uint8_t* picture, size_t length);
  // Writes the padding and gives the pack its name. Fails for a pack of no picture.
  kvr::Status Finish();

  uint32_t pictures() const { return layout_.count; }
  // The bytes written so far: the pictures, and after Finish the padding.
  uint64_t length() const { return length_; }

 private:
  kvr::OutputFile file_;
  kvr_pack_layout layout_ = {};
  uint64_t length_ = 0;
};

}  // namespace encoder
