/*
 * Turns the command line's encoding choices into an EncodeOptions and takes a PNG file through
 * decoding and encoding to a picture held in memory. EncodePngFile opens the path and passes the
 * stream to EncodePngStream; the first failing status goes straight back to the caller, and the
 * InputStream closes the file on either outcome. DescribeEncoded words the finished picture and
 * needs the options it was encoded with, since the picture itself is not asked about dithering.
 */
#include "commands/encoding.h"

#include <unistd.h>

#include <cerrno>

#include "core/jobs.h"
#include "encode/encoder.h"
#include "encode/png_input.h"

namespace kvr {

const OptionSpec kVariantOption = {"variant", 0, "VARIANT",
                                   "auto (the default), pp, PP, DC, long4 or long8"};
const OptionSpec kDitherOption = {"dither", 0, nullptr,
                                  "Floyd-Steinberg dithering where colours are reduced to fit a palette"};
const char kTranslucentNote[] = "has pixels that are not fully opaque: they are flattened onto black";

std::vector<OptionSpec> EncodingOptions(const OptionSpec& output) {
  return {output, kVariantOption, kDitherOption, kForceOption, kJobsOption, kQuietOption};
}

bool EncodeOptionsOf(const Invocation& invocation, encoder::EncodeOptions* options) {
  const std::string text = invocation.args().Value("variant", "auto");
  if (!encoder::ParseVariantChoice(text, &options->variant)) {
    invocation.UsageError("--variant is auto, pp, PP, DC, long4 or long8, not '" + text + "'");
    return false;
  }
  options->dither = invocation.args().Has("dither");
  return true;
}

unsigned QuantiserThreads(unsigned jobs, size_t inputs) {
  // No more encodes can overlap than there are inputs: 8 jobs and 3 inputs count as 3. The cast
  // loses nothing, as inputs is below jobs there.
  const unsigned parallel = inputs < jobs ? static_cast<unsigned>(inputs) : jobs;
  return encoder::QuantiserThreadsFor(parallel, ProcessorCount());
}

Status OpenInputStream(const std::string& path, InputStream* stream, uint64_t* size) {
  int fd = -1;
  const Status status = OpenInputFile(path, &fd, size);
  if (!status.ok()) return status;
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    // Saved first, because close may change errno. A failed fdopen does not take over fd, so it is
    // closed here.
    const int error = errno;
    close(fd);
    return FromErrno("cannot read", error);
  }
  stream->reset(file);
  return Status::Ok();
}

Status EncodePngStream(std::FILE* stream, const encoder::EncodeOptions& options, encoder::EncodedPicture* picture,
                       bool* translucent) {
  RgbImage image;
  // Kept local until encoding has succeeded too, so a failure leaves the caller's flag as it was.
  bool anyTranslucent = false;
  Status status = encoder::DecodePngFile(stream, &image, &anyTranslucent);
  if (!status.ok()) return status;
  status = encoder::EncodePicture(image, options, picture);
  if (!status.ok()) return status;
  *translucent = anyTranslucent;
  return Status::Ok();
}

Status EncodePngFile(const std::string& path, const encoder::EncodeOptions& options,
                     encoder::EncodedPicture* picture, bool* translucent) {
  InputStream stream;
  uint64_t size = 0;
  const Status status = OpenInputStream(path, &stream, &size);
  if (!status.ok()) return status;
  return EncodePngStream(stream.get(), options, picture, translucent);
}

std::string DescribeEncoded(const encoder::EncodedPicture& picture, const encoder::EncodeOptions& options) {
  std::string reduced;
  if (picture.quantised) reduced = options.dither ? " (quantised, dithered)" : " (quantised)";
  return std::string(kvr_variant_name(picture.variant)) + ", " + std::to_string(picture.width) + " x " +
         std::to_string(picture.height) + ", " + std::to_string(picture.colours) +
         (picture.colours == 1 ? " colour" : " colours") + reduced + ", " + std::to_string(picture.bytes.size()) +
         " bytes";
}

}  // namespace kvr
