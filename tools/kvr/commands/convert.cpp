// kvr convert INPUT... [-o DIR] [--format png|bmp]: pictures, and every entry of each pack, to
// PNG or BMP, on --jobs threads.
#include <cstdio>
#include <new>

#include "core/command.h"
#include "core/decoded_picture.h"
#include "core/input_kind.h"
#include "core/jobs.h"
#include "core/output_claims.h"
#include "core/output_file.h"
#include "core/output_stop.h"
#include "core/pack_listing.h"
#include "core/paths.h"
#include "core/picture_output.h"
#include "core/progress.h"
#include "core/standard_output.h"

namespace kvr {

namespace {

enum class Format { Png, Bmp };

// One thing to do, in the order the results are reported: a picture to convert, or a failure
// found while planning (a cut pack) reported in its place.
struct Item {
  // Indexes both args.operands and the summaries, so the report can credit a converted picture to
  // the input it came from.
  size_t input;          // index of the input it belongs to
  std::string label;     // "a.kvr", or "p.kvr: 003.KVR"
  // Left default for a planned failure, and not read then: the job returns before it would decode.
  PictureAt at;
  std::string output;    // empty for a planned failure
  // Non-empty marks a planned failure: the count of work, the job and the report each test this
  // string.
  std::string failure;   // of a planned failure
};

// What a job leaves in its own slot for the report to read. A planned failure's slot is never
// filled, so the report must look at Item::failure first.
struct Outcome {
  Status status;
  bool outputFailed = false;  // the message belongs to the output file, not the input
  bool notBegun = false;      // the run had stopped before it
};

// One for each operand, at the same index. Plan sets target and pictures; converted grows only as
// results are reported. An empty target means planning ended before an output was named, and no
// summary line is printed.
struct InputSummary {
  std::string target;  // the file, or the folder of a pack's files
  size_t pictures = 0;
  size_t converted = 0;
};

// Opens, decodes, writes, then commits; any return before Commit leaves the output uncommitted.
// Memory running out becomes the status of this one item instead of leaving the job as an
// exception, and as outputFailed is still false then, it is reported against the input and does
// not stop the run.
Outcome ConvertOne(const Item& item, Format format, PngCompression compression, bool force) {
  Outcome outcome;
  try {
    OutputFile file;
    outcome.status = file.Open(item.output, force);  // refused early: no decoding for nothing
    if (!outcome.status.ok()) {
      outcome.outputFailed = true;
      return outcome;
    }
    DecodedPicture picture;
    outcome.status = DecodePicture(item.at, &picture);
    if (!outcome.status.ok()) return outcome;
    outcome.status =
        format == Format::Png ? WritePictureAsPng(file.stream(), picture, compression)
                               : WritePictureAsBmp(file.stream(), picture);
    if (outcome.status.ok()) outcome.status = file.Commit();
    // Decoding has succeeded by now, so a failure here came from writing or committing and belongs
    // to the output.
    outcome.outputFailed = !outcome.status.ok();
  } catch (const std::bad_alloc&) {
    outcome.status = FromLibrary(KVR_ENOMEM);
  }
  return outcome;
}

// The items of one input, its outputs claimed first; what cannot be planned is reported at once.
void Plan(const std::string& input, size_t index, const std::string& folder,
          const char* extension, OutputClaims& claims, Reporter& report, std::vector<Item>* items,
          InputSummary* summary) {
  FileFacts file;
  Status status = ClassifyFile(input, &file);
  if (!status.ok()) return report.Fail(input, status);
  if (file.kind == FileKind::Neither) return report.Fail(input, "neither a KVR picture nor a KVR pack");
  if (file.kind == FileKind::Picture) {
    const std::string name = Stem(input) + extension;
    // Set before the claim, so a picture refused below still gets its summary line, "0 of 1
    // picture converted".
    summary->target = JoinPath(folder, name);
    summary->pictures = 1;
    // Claimed before MakeFolders, so a refused input leaves no new folder behind.
    status = claims.Claim(input, folder, {name});
    if (!status.ok()) return report.Fail(input, status);
    status = MakeFolders(folder);
    if (!status.ok()) return report.Fail(folder, status);
    items->push_back(Item{index, input, PictureAt::File(input, file), summary->target, ""});
    return;
  }
  PackListing listing;
  status = ListPack(input, &listing);
  if (!status.ok()) return report.Fail(input, status);
  summary->target = JoinPath(folder, Stem(input));
  summary->pictures = listing.entries.size();
  // names[k] is the output of listing.entries[k]; the loop that makes the items relies on the two
  // staying in step.
  std::vector<std::string> names;
  for (const PackEntry& entry : listing.entries) names.push_back(Stem(entry.name) + extension);
  // All names are claimed in one call before any item is added: one refused name refuses the whole
  // pack, not just its entry.
  status = claims.Claim(input, summary->target, names);
  if (!status.ok()) return report.Fail(input, status);
  status = MakeFolders(summary->target);
  if (!status.ok()) return report.Fail(summary->target, status);
  for (size_t k = 0; k < listing.entries.size(); ++k) {
    items->push_back(Item{index, input + ": " + listing.entries[k].name, PictureAt::Entry(input, listing, k),
                          JoinPath(summary->target, names[k]), ""});
  }
  // Added after the entries, so the cut is reported once they have been. It is not in
  // summary->pictures, which counts listed entries only.
  if (listing.cut.found) items->push_back(Item{index, input, PictureAt{}, "", CutMessage(listing)});
}

int Run(Invocation& invocation) {
  const ParsedArgs& args = invocation.args();
  const std::string formatName = args.Value("format", "png");
  if (formatName != "png" && formatName != "bmp") {
    return invocation.UsageError("--format is png or bmp, not '" + formatName + "'");
  }
  const Format format = formatName == "png" ? Format::Png : Format::Bmp;
  const char* extension = format == Format::Png ? ".png" : ".bmp";
  PngCompression compression = PngCompression::Default;
  if (!CompressionOption(invocation, &compression)) return 2;
  // Has tells a --compression that was given from the default; only the former is refused with
  // BMP.
  if (format == Format::Bmp && args.Has("compression")) {
    return invocation.UsageError("--compression is for PNG files, and --format bmp writes BMP");
  }
  unsigned jobs = 1;
  if (!JobsOption(invocation, &jobs)) return 2;
  const bool force = args.Has("force");
  const bool quiet = args.Has("quiet");
  Reporter& report = invocation.report();

  std::vector<Item> items;
  // Sized once here, because Plan gets a pointer to an element and the report indexes it by
  // operand.
  std::vector<InputSummary> summaries(args.operands.size());
  // One object for all inputs, told of every operand: a clash between two inputs shows only when
  // their claims meet in the same place.
  OutputClaims claims(args.operands);
  for (size_t i = 0; i < args.operands.size(); ++i) {
    const std::string& input = args.operands[i];
    // Without --output the folder is worked out for each input, so inputs from different folders
    // are converted beside themselves.
    Plan(input, i, args.Value("output", FolderOf(input)), extension, claims, report, &items, &summaries[i]);
  }

  // Must match the number of EntryDone calls below. A pack with three entries and a cut gives four
  // items but a work of 3.
  size_t work = 0;  // the pictures to convert, which the bar counts
  for (const Item& item : items) work += item.failure.empty() ? 1 : 0;
  // Sized before the jobs start, so that each writes its own element and the vector never moves
  // under them.
  std::vector<Outcome> outcomes(items.size());
  OutputStop stop;
  {
    // The report holds a pointer to this bar, so it is detached before the block ends and the bar
    // is destroyed.
    ProgressBar bar("converting", work, ProgressBar::Wanted(quiet, work));
    report.SetProgressBar(&bar);
    RunJobs(
        items.size(), jobs,
        [&](size_t i) {
          if (!items[i].failure.empty()) return;
          // Looked at before each picture: conversions already under way run to their end, later
          // ones are only marked. Marked ones still advance the bar, so it reaches work.
          if (stop.stopped()) {
            outcomes[i].notBegun = true;
          } else {
            outcomes[i] = ConvertOne(items[i], format, compression, force);
            // Only output failures count towards stopping the run; an input that cannot be decoded
            // says nothing about the next one.
            if (outcomes[i].outputFailed) stop.Failed(outcomes[i].status);
          }
          bar.EntryDone();
        },
        [&](size_t i) {
          const Item& item = items[i];
          const Outcome& outcome = outcomes[i];
          if (!item.failure.empty()) return report.Fail(item.label, item.failure);
          if (outcome.notBegun) return stop.NotBegun();
          if (outcome.status.ok()) {
            ++summaries[item.input].converted;
          } else if (stop.ToReport(outcome.status)) {
            // Names the file at fault: the output when writing failed, else the picture or pack
            // entry.
            report.Fail(outcome.outputFailed ? item.output : item.label, outcome.status);
          }
        },
        report);
    report.SetProgressBar(nullptr);
  }
  stop.Report(report, "picture", "pictures");
  if (!quiet) {
    for (size_t i = 0; i < summaries.size(); ++i) {
      const InputSummary& summary = summaries[i];
      if (summary.target.empty()) continue;
      PrintOut("%s: %zu of %zu %s converted into %s\n", args.operands[i].c_str(), summary.converted,
               summary.pictures, summary.pictures == 1 ? "picture" : "pictures", summary.target.c_str());
    }
  }
  return report.ExitCode();
}

}  // namespace

const Command& ConvertCommand() {
  // Built on the first call and kept until the program ends, as the command table stores its
  // address.
  static const Command command = {
      "convert",
      "INPUT...",
      "pictures, and every entry of packs, to PNG or BMP",
      "Decodes each INPUT as the image plug-in does and writes it as PNG (the default) or BMP. A\n"
      "picture a.kvr becomes DIR/a.png; a pack p.kvr becomes DIR/p/000.png, DIR/p/001.png, ...,\n"
      "one file for each listed entry. DIR defaults to the folder of each INPUT. PNG files of 4-\n"
      "and 8-bit pictures are indexed, with the picture's palette; direct colour becomes RGB. A BMP\n"
      "file is the bitmap exactly as the image plug-in hands it over, behind a file header. Files\n"
      "that exist are left alone unless --force is given; a file is either written whole or not at\n"
      "all. An input whose output another input writes too, or whose output is an input, is\n"
      "refused. A pack cut short gives the entries before the cut, names the cut, and exits with 1.\n"
      "When no output can be written (no space left, say), the run stops and says how many were not.\n"
      "\n"
      "--compression chooses how hard PNG files are compressed; the pixels are the same. fast is\n"
      "the quickest; default takes about 40 % longer for files about 3 % smaller; best makes\n"
      "files about 7 % smaller than default's in some 35 times its time, for files that are kept.\n",
      {kOutputFolderOption,
       {"format", 0, "FORMAT", "png (the default) or bmp"},
       kCompressionOption,
       kForceOption,
       kJobsOption,
       kQuietOption},
      1,
      kManyOperands,
      Run,
  };
  return command;
}

}  // namespace kvr
