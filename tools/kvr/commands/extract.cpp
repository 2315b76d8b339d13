// kvr extract PACK [ENTRY...] [-o DIR]: entries written out byte for byte, as the archive
// plug-in hands them over.
#include <strings.h>

#include <cstdio>

#include "core/command.h"
#include "core/output_claims.h"
#include "core/output_file.h"
#include "core/output_stop.h"
#include "core/pack_listing.h"
#include "core/paths.h"
#include "core/progress.h"
#include "core/standard_output.h"

namespace kvr {

namespace {

// The indexes of the entries asked for, in the pack's order; a name that is not listed is
// reported.
std::vector<size_t> Chosen(const PackListing& listing, const std::vector<std::string>& names, const std::string& pack,
                           Reporter& report) {
  // With no names given every entry starts as wanted, and the loop below has nothing to do.
  std::vector<bool> wanted(listing.entries.size(), names.empty());
  for (const std::string& name : names) {
    bool found = false;
    for (size_t i = 0; i < listing.entries.size(); ++i) {
      // The search goes on after a match, so every entry of that name is marked. Marking instead
      // of collecting gives the pack's order and drops repeats: asking for 003.KVR, 001.KVR and
      // 003.kvr picks 001.KVR and then 003.KVR, once each.
      if (strcasecmp(listing.entries[i].name.c_str(), name.c_str()) == 0) wanted[i] = found = true;
    }
    // An unknown name is a failure of its own; the entries that were found are still extracted.
    if (!found) report.Fail(pack, "no entry named " + name);
  }
  std::vector<size_t> chosen;
  for (size_t i = 0; i < listing.entries.size(); ++i) {
    if (wanted[i]) chosen.push_back(i);
  }
  return chosen;
}

int Run(Invocation& invocation) {
  const ParsedArgs& args = invocation.args();
  const std::string& pack = args.operands[0];
  const std::string folder = args.Value("output", FolderNamedAfter(pack));
  const bool force = args.Has("force");
  const bool quiet = args.Has("quiet");
  Reporter& report = invocation.report();

  PackListing listing;
  Status status = OpenPack(pack, &listing);
  if (!status.ok()) {
    report.Fail(pack, status);
    return report.ExitCode();
  }
  // Operand 0 is the pack; the names asked for start at operand 1.
  const std::vector<size_t> entries =
      Chosen(listing, std::vector<std::string>(args.operands.begin() + 1, args.operands.end()), pack, report);
  std::vector<std::string> names;
  for (size_t index : entries) names.push_back(listing.entries[index].name);
  // The pack is the only input, so this is where an entry that would be written over the pack is
  // refused, before the folder is made or a file touched.
  status = OutputClaims({pack}).Claim(pack, folder, names);
  if (!status.ok()) {
    report.Fail(pack, status);
    return report.ExitCode();
  }
  status = MakeFolders(folder);
  if (!status.ok()) {
    report.Fail(folder, status);
    return report.ExitCode();
  }
  size_t written = 0;
  OutputStop stop;
  {
    ProgressBar bar("extracting " + BaseName(pack), entries.size(), ProgressBar::Wanted(quiet, entries.size()));
    report.SetProgressBar(&bar);
    for (size_t index : entries) {
      const PackEntry& entry = listing.entries[index];
      // Once writing has stopped, the rest of the entries are only counted, for the message of
      // stop.Report.
      if (stop.stopped()) {
        stop.NotBegun();
        continue;
      }
      Bytes bytes;
      status = ReadEntry(listing, index, &bytes);
      if (!status.ok()) {
        // A failed read concerns this entry alone: it is reported and the loop goes on. A failed
        // write is handed to stop, which settles whether the run ends and whether this failure
        // gets its own message.
        report.Fail(pack + ": " + entry.name, status);
      } else {
        const std::string target = JoinPath(folder, entry.name);
        status = WriteWholeFile(target, bytes.data(), bytes.size(), force);
        if (status.ok()) {
          ++written;
        } else {
          stop.Failed(status);
          if (stop.ToReport(status)) report.Fail(target, status);
        }
      }
      bar.EntryDone();
    }
    // The report must let go of the bar before the block destroys it.
    report.SetProgressBar(nullptr);
  }
  stop.Report(report, "entry", "entries");
  // Reported even when all the entries asked for were written, so a cut pack always counts as a
  // failure.
  if (listing.cut.found) report.Fail(pack, CutMessage(listing));
  if (!quiet) {
    // The total is of the entries chosen, not of the pack: two names found in a pack of five give
    // "2 of 2".
    PrintOut("%s: %zu of %zu entries extracted into %s\n", pack.c_str(), written, entries.size(), folder.c_str());
  }
  return report.ExitCode();
}

}  // namespace

const Command& ExtractCommand() {
  static const Command command = {
      "extract",
      "PACK [ENTRY...]",
      "write the entries of a pack, or those named, into a folder",
      "Writes every entry of PACK, or only the ENTRY names given (as 'kvr list' shows them, e.g.\n"
      "003.KVR, in any case), into DIR under their listed names: each file holds exactly the bytes\n"
      "the archive plug-in hands over for the entry. DIR defaults to a folder named after the pack,\n"
      "beside it (p.kvr: p/), and is created when missing. Files that exist are left alone unless\n"
      "--force is given; a file is either written whole or not at all; none replaces the pack\n"
      "itself. A pack cut short gives the entries before the cut, names the cut, and exits with 1.\n",
      {kOutputFolderOption, kForceOption, kQuietOption},
      1,
      kManyOperands,
      Run,
  };
  return command;
}

}  // namespace kvr
