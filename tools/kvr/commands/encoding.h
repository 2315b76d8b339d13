// What kvr encode and kvr pack share: the options that say how a PNG file becomes a KVR picture,
// and one PNG file encoded as they ask.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/command.h"
#include "core/file_bytes.h"
#include "core/status.h"
#include "encode/encoder.h"

namespace kvr {

extern const OptionSpec kVariantOption;  // --variant auto|pp|PP|DC|long4|long8
extern const OptionSpec kDitherOption;   // --dither

// The options of a command that encodes: `output` (-o, as the command means it), --variant,
// --dither, --force, --jobs, --quiet.
std::vector<OptionSpec> EncodingOptions(const OptionSpec& output);

// --variant and --dither; false after a usage error message.
bool EncodeOptionsOf(const Invocation& invocation, encoder::EncodeOptions* options);

// The threads each quantisation may take when `jobs` threads encode `inputs` inputs: the
// processors shared among the encodes that run at once (encoder::QuantiserThreadsFor). Each job
// hands it to encoder::SetQuantiserThreads before it encodes.
unsigned QuantiserThreads(unsigned jobs, size_t inputs);

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using InputStream = std::unique_ptr<std::FILE, FileCloser>;

// The input `path` open as a stream (a regular file only: OpenInputFile), and its size.
Status OpenInputStream(const std::string& path, InputStream* stream, uint64_t* size);

// The PNG file open as `stream`, read from its start, as a KVR picture. `*translucent` tells
// whether any pixel was not fully opaque (such pixels are flattened onto black). Both are
// written on success only. The file is read as it is decoded, never whole.
Status EncodePngStream(std::FILE* stream, const encoder::EncodeOptions& options, encoder::EncodedPicture* picture,
                       bool* translucent);

// EncodePngStream of the file `path`.
Status EncodePngFile(const std::string& path, const encoder::EncodeOptions& options,
                     encoder::EncodedPicture* picture, bool* translucent);

// What the user is told, once, of a picture with pixels that are not fully opaque.
extern const char kTranslucentNote[];

// "PP, 320 x 200, 256 colours (quantised), 64518 bytes"
std::string DescribeEncoded(const encoder::EncodedPicture& picture, const encoder::EncodeOptions& options);

}  // namespace kvr
