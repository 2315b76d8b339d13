// What kvr encode and kvr pack share: the options that say how a PNG file becomes a KVR picture,
// and one PNG file encoded as they ask.
#pragma once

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

// The PNG file `png` (its bytes) as a KVR picture. `*translucent` tells whether any pixel was
// not fully opaque (such pixels are flattened onto black). Both are written on success only.
Status EncodePng(const Bytes& png, const encoder::EncodeOptions& options, encoder::EncodedPicture* picture,
                 bool* translucent);

// EncodePng of the file `path`.
Status EncodePngFile(const std::string& path, const encoder::EncodeOptions& options,
                     encoder::EncodedPicture* picture, bool* translucent);

// What the user is told, once, of a picture with pixels that are not fully opaque.
extern const char kTranslucentNote[];

// "PP, 320 x 200, 256 colours (quantised), 64518 bytes"
std::string DescribeEncoded(const encoder::EncodedPicture& picture, const encoder::EncodeOptions& options);

}  // namespace kvr
