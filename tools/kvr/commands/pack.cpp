// kvr pack INPUT... -o PACK: KVR pictures, and PNG files encoded on the way, written as one pack
// in the order given, or no pack at all.
#include <cerrno>
#include <cstdio>
#include <new>

#include "commands/encoding.h"
#include "core/command.h"
#include "core/jobs.h"
#include "core/output_claims.h"
#include "core/paths.h"
#include "core/picture_size.h"
#include "core/progress.h"
#include "core/standard_output.h"
#include "encode/encoder.h"
#include "encode/png_input.h"

namespace kvr {

namespace {

const char kOnePictureNote[] =
    "a pack of one picture is that picture's bytes: viewers, and kvr list, take it for a picture";

// One input made ready for the pack: its picture's bytes, or why it cannot go in.
struct Prepared {
  Status status;
  bool translucent = false;
  Bytes picture;
};

// The picture of the KVR file open as `stream`, `size` bytes long, which must be exactly one
// whole KVR picture; a file longer than any picture is refused from its size, unread.
Status ReadKvrPicture(std::FILE* stream, uint64_t size, Bytes* picture) {
  if (size > LargestPictureLength()) {
    return Status::Fail("not a single KVR picture: " + std::to_string(size) + " bytes, more than the " +
                        std::to_string(LargestPictureLength()) + " of the largest");
  }
  Bytes bytes(static_cast<size_t>(size));
  if (std::fread(bytes.data(), 1, bytes.size(), stream) != bytes.size()) {
    return std::ferror(stream) ? FromErrno("cannot read", errno) : Status::Fail("cannot read: the file shrank");
  }
  const Status status = encoder::CheckKvrPicture(bytes.data(), bytes.size());
  if (status.ok()) *picture = std::move(bytes);
  return status;
}

// Whether the `count` bytes at `head`, the first of a file, begin a KVR picture.
bool IsKvrHead(const uint8_t* head, size_t count) {
  kvr_probe_result probed;
  return kvr_probe(head, count, &probed) == KVR_OK && probed.kind != KVR_KIND_NEITHER;
}

// The picture of the file `path`, told by its head: a PNG file is encoded as `options` ask, a KVR
// file must be exactly one whole KVR picture, taken as it is.
Prepared Prepare(const std::string& path, const encoder::EncodeOptions& options) {
  Prepared prepared;
  try {
    InputStream stream;
    uint64_t size = 0;
    prepared.status = OpenInputStream(path, &stream, &size);
    if (!prepared.status.ok()) return prepared;
    uint8_t head[16];
    const size_t got = std::fread(head, 1, sizeof head, stream.get());
    std::rewind(stream.get());
    if (encoder::HasPngSignature(head, got)) {
      encoder::EncodedPicture picture;
      prepared.status = EncodePngStream(stream.get(), options, &picture, &prepared.translucent);
      if (prepared.status.ok()) prepared.picture = std::move(picture.bytes);
    } else if (IsKvrHead(head, got)) {
      prepared.status = ReadKvrPicture(stream.get(), size, &prepared.picture);
    } else {
      prepared.status = Status::Fail("neither a PNG file nor a KVR picture");
    }
  } catch (const std::bad_alloc&) {
    prepared.status = Status::Fail("out of memory");
  }
  return prepared;
}

int Run(Invocation& invocation) {
  const ParsedArgs& args = invocation.args();
  const std::string pack = args.Value("output", "");
  if (pack.empty()) return invocation.UsageError("missing -o PACK");
  encoder::EncodeOptions options;
  if (!EncodeOptionsOf(invocation, &options)) return 2;
  unsigned jobs = 1;
  if (!JobsOption(invocation, &jobs)) return 2;
  const bool quiet = args.Has("quiet");
  Reporter& report = invocation.report();
  const std::vector<std::string>& inputs = args.operands;

  // Opened first, so that a pack that would be refused costs no encoding.
  encoder::PackWriter writer;
  Status status = OutputClaims(inputs).Claim(pack, pack);
  if (!status.ok()) {
    report.Fail(pack, status);
    return report.ExitCode();
  }
  status = MakeFolders(FolderOf(pack));
  if (!status.ok()) {
    report.Fail(FolderOf(pack), status);
    return report.ExitCode();
  }
  status = writer.Open(pack, args.Has("force"));
  if (!status.ok()) {
    report.Fail(pack, status);
    return report.ExitCode();
  }

  // Every input is prepared and reported, even after one has failed; the pictures go into the
  // pack in order, until anything fails.
  const unsigned quantiserThreads = QuantiserThreads(jobs, inputs.size());
  std::vector<Prepared> prepared(inputs.size());
  size_t failedInputs = 0;
  bool writeFailed = false;
  {
    ProgressBar bar("packing " + BaseName(pack), inputs.size(), ProgressBar::Wanted(quiet, inputs.size()));
    report.SetProgressBar(&bar);
    RunJobs(
        inputs.size(), jobs,
        [&](size_t i) {
          encoder::SetQuantiserThreads(quantiserThreads);
          prepared[i] = Prepare(inputs[i], options);
          bar.EntryDone();
        },
        [&](size_t i) {
          Prepared& input = prepared[i];
          if (input.translucent) report.Note(inputs[i], kTranslucentNote);
          if (!input.status.ok()) {
            ++failedInputs;
            report.Fail(inputs[i], input.status);
          } else if (failedInputs == 0 && !writeFailed) {
            const Status added = writer.Add(input.picture.data(), input.picture.size());
            if (!added.ok()) {
              writeFailed = true;
              report.Fail(pack, added);
            }
          }
          input.picture = Bytes();
        },
        report);
    report.SetProgressBar(nullptr);
  }
  if (failedInputs > 0) {
    // A pack without one of its inputs would give every later picture another entry's name.
    report.Fail(pack, "not written: " + std::to_string(failedInputs) + " of " + std::to_string(inputs.size()) +
                          (inputs.size() == 1 ? " input" : " inputs") + " failed");
    return report.ExitCode();
  }
  if (writeFailed) return report.ExitCode();
  status = writer.Finish();
  if (!status.ok()) {
    report.Fail(pack, status);
    return report.ExitCode();
  }
  if (writer.pictures() == 1) report.Note(pack, kOnePictureNote);
  if (!quiet) {
    PrintOut("%s: %u %s, %llu bytes\n", pack.c_str(), writer.pictures(),
             writer.pictures() == 1 ? "picture" : "pictures", static_cast<unsigned long long>(writer.length()));
  }
  return report.ExitCode();
}

}  // namespace

const Command& PackCommand() {
  static const Command command = {
      "pack",
      "INPUT... -o PACK",
      "KVR pictures, and PNG files encoded on the way, into one pack",
      "Writes PACK, a KVR pack of the INPUT pictures in the order given: KVR pictures as they are,\n"
      "PNG files encoded as 'kvr encode' encodes them (--variant and --dither apply to them). The\n"
      "pictures lie back to back from the first byte, and zero bytes follow a last picture shorter\n"
      "than 32 bytes, so that the archive plug-in lists every one of them: 'kvr list PACK' shows\n"
      "them as 000.KVR, 001.KVR, ... in the same order. If any INPUT fails, no pack is written,\n"
      "since a pack without it would give every later picture another's name. When the pictures\n"
      "after the first are fewer than 256 bytes, zeros follow them up to that length, which the\n"
      "archive plug-in needs to take the file for a pack. A pack of one picture is that picture's\n"
      "bytes, which viewers take for a picture. An existing PACK is left alone unless --force is\n"
      "given, and an INPUT never replaced; the pack is either written whole or not at all.\n",
      EncodingOptions({"output", 'o', "PACK", "the pack to write (required)"}),
      1,
      kManyOperands,
      Run,
  };
  return command;
}

}  // namespace kvr
