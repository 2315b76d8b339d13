// kvr encode INPUT.png... [-o OUT] [--variant VARIANT] [--dither]: PNG files to KVR pictures, on
// --jobs threads.
#include <sys/stat.h>

#include <cstdio>
#include <new>

#include "commands/encoding.h"
#include "core/command.h"
#include "core/jobs.h"
#include "core/output_claims.h"
#include "core/output_file.h"
#include "core/output_stop.h"
#include "core/paths.h"
#include "core/progress.h"
#include "core/standard_output.h"
#include "encode/encoder.h"

namespace kvr {

namespace {

// One input and the file its picture goes to; a failure found while planning (two inputs with
// one output) is reported in its place.
struct Item {
  std::string input;
  std::string output;
  std::string failure;
};

struct Outcome {
  Status status;
  bool outputFailed = false;  // the message belongs to the output file, not the input
  bool notBegun = false;      // the run had stopped before it
  bool translucent = false;
  std::string description;    // of the picture written
};

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Where every input's picture goes. Without OUT, beside its input: a.png gives a.kvr. OUT is a
// folder, made when missing, for several inputs, or for one when it is a folder already or ends
// in '/': each input gives OUT/STEM.kvr. Otherwise OUT is the file to write. An output that an
// earlier input has already, or that is an input, is a failure of its input (OutputClaims).
std::vector<Item> Plan(const std::vector<std::string>& inputs, const std::string& out, bool intoFolder) {
  std::vector<Item> items;
  OutputClaims claims(inputs);
  for (const std::string& input : inputs) {
    Item item{input, "", ""};
    const std::string name = Stem(input) + ".kvr";
    item.output = out.empty() ? JoinPath(FolderOf(input), name) : intoFolder ? JoinPath(out, name) : out;
    const Status claimed = claims.Claim(input, item.output);
    if (!claimed.ok()) item.failure = claimed.message();
    items.push_back(item);
  }
  return items;
}

Outcome EncodeOne(const Item& item, const encoder::EncodeOptions& options, bool force) {
  Outcome outcome;
  try {
    OutputFile file;
    outcome.status = file.Open(item.output, force);  // refused early: no encoding for nothing
    if (!outcome.status.ok()) {
      outcome.outputFailed = true;
      return outcome;
    }
    encoder::EncodedPicture picture;
    outcome.status = EncodePngFile(item.input, options, &picture, &outcome.translucent);
    if (!outcome.status.ok()) return outcome;
    outcome.status = file.Write(picture.bytes.data(), picture.bytes.size());
    if (outcome.status.ok()) outcome.status = file.Commit();
    outcome.outputFailed = !outcome.status.ok();
    if (outcome.status.ok()) outcome.description = DescribeEncoded(picture, options);
  } catch (const std::bad_alloc&) {
    outcome.status = Status::Fail("out of memory");
  }
  return outcome;
}

int Run(Invocation& invocation) {
  const ParsedArgs& args = invocation.args();
  encoder::EncodeOptions options;
  if (!EncodeOptionsOf(invocation, &options)) return 2;
  unsigned jobs = 1;
  if (!JobsOption(invocation, &jobs)) return 2;
  const bool force = args.Has("force");
  const bool quiet = args.Has("quiet");
  Reporter& report = invocation.report();

  const std::string out = args.Value("output", "");
  const bool intoFolder = !out.empty() && (args.operands.size() > 1 || out.back() == '/' || IsFolder(out));
  const Status folder = MakeFolders(intoFolder ? out : FolderOf(out));
  if (!folder.ok()) {
    report.Fail(intoFolder ? out : FolderOf(out), folder);
    return report.ExitCode();
  }
  const std::vector<Item> items = Plan(args.operands, out, intoFolder);

  size_t work = 0;  // the pictures to encode, which the bar counts
  for (const Item& item : items) work += item.failure.empty() ? 1 : 0;
  const unsigned quantiserThreads = QuantiserThreads(jobs, work);
  std::vector<Outcome> outcomes(items.size());
  std::vector<std::string> summaries;
  OutputStop stop;
  {
    ProgressBar bar("encoding", work, ProgressBar::Wanted(quiet, work));
    report.SetProgressBar(&bar);
    RunJobs(
        items.size(), jobs,
        [&](size_t i) {
          if (!items[i].failure.empty()) return;
          if (stop.stopped()) {
            outcomes[i].notBegun = true;
          } else {
            encoder::SetQuantiserThreads(quantiserThreads);
            outcomes[i] = EncodeOne(items[i], options, force);
            if (outcomes[i].outputFailed) stop.Failed(outcomes[i].status);
          }
          bar.EntryDone();
        },
        [&](size_t i) {
          const Item& item = items[i];
          const Outcome& outcome = outcomes[i];
          if (!item.failure.empty()) return report.Fail(item.input, item.failure);
          if (outcome.notBegun) return stop.NotBegun();
          if (outcome.translucent) report.Note(item.input, kTranslucentNote);
          if (outcome.status.ok()) {
            summaries.push_back(item.input + ": encoded into " + item.output + ": " + outcome.description);
          } else if (stop.ToReport(outcome.status)) {
            report.Fail(outcome.outputFailed ? item.output : item.input, outcome.status);
          }
        },
        report);
    report.SetProgressBar(nullptr);
  }
  stop.Report(report, "picture", "pictures");
  if (!quiet) {
    for (const std::string& summary : summaries) PrintOut("%s\n", summary.c_str());
  }
  return report.ExitCode();
}

}  // namespace

const Command& EncodeCommand() {
  static const Command command = {
      "encode",
      "INPUT.png...",
      "PNG files to KVR pictures",
      "Writes each INPUT.png as a KVR picture. Any PNG libpng reads is taken (palette, grey or RGB,\n"
      "with or without alpha, 1 to 16 bits); pixels that are not fully opaque are flattened onto\n"
      "black, and said so. A KVR picture is 1 to 2048 pixels each way.\n"
      "\n"
      "Each colour becomes the KVR colour word whose colour, as the image plug-in shows it, is\n"
      "nearest. --variant auto (the default) takes the smallest variant that keeps every colour: pp\n"
      "(4-bit) for up to 16 colour words, PP (8-bit) for up to 256, else DC (direct colour). An\n"
      "indexed variant (pp, PP, long4, long8) given for a picture of more colours reduces it to 16\n"
      "or 256 with libimagequant, with Floyd-Steinberg dithering under --dither. long4 cannot hold\n"
      "an odd number of pixels.\n"
      "\n"
      "Without -o, a.png becomes a.kvr beside it. With one INPUT, OUT is the picture to write, or\n"
      "the folder to write a.kvr into when OUT is a folder or ends in '/'. With several INPUTs, OUT\n"
      "is a folder, created when missing, that gets a.kvr, b.kvr, .... Files that exist are left\n"
      "alone unless --force is given; a file is either written whole or not at all. An input whose\n"
      "output another input writes too, or whose output is an input, is refused.\n",
      EncodingOptions({"output", 'o', "OUT", "the picture to write, or the folder to write pictures into"}),
      1,
      kManyOperands,
      Run,
  };
  return command;
}

}  // namespace kvr
