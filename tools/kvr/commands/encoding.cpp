#include "commands/encoding.h"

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
  const unsigned parallel = inputs < jobs ? static_cast<unsigned>(inputs) : jobs;
  return encoder::QuantiserThreadsFor(parallel, ProcessorCount());
}

Status EncodePng(const Bytes& png, const encoder::EncodeOptions& options, encoder::EncodedPicture* picture,
                 bool* translucent) {
  RgbImage image;
  bool anyTranslucent = false;
  Status status = encoder::DecodePng(png.data(), png.size(), &image, &anyTranslucent);
  if (!status.ok()) return status;
  status = encoder::EncodePicture(image, options, picture);
  if (!status.ok()) return status;
  *translucent = anyTranslucent;
  return Status::Ok();
}

Status EncodePngFile(const std::string& path, const encoder::EncodeOptions& options,
                     encoder::EncodedPicture* picture, bool* translucent) {
  Bytes png;
  const Status status = ReadWholeFile(path, &png);
  if (!status.ok()) return status;
  return EncodePng(png, options, picture, translucent);
}

std::string DescribeEncoded(const encoder::EncodedPicture& picture, const encoder::EncodeOptions& options) {
  uint32_t width = 0, height = 0;
  SizeOfHeader(picture.variant, picture.bytes.data(), &width, &height);
  std::string reduced;
  if (picture.quantised) reduced = options.dither ? " (quantised, dithered)" : " (quantised)";
  return std::string(InfoOf(picture.variant).name) + ", " + std::to_string(width) + " x " + std::to_string(height) +
         ", " + std::to_string(picture.colours) +
         (picture.colours == 1 ? " colour" : " colours") + reduced + ", " + std::to_string(picture.bytes.size()) +
         " bytes";
}

}  // namespace kvr
