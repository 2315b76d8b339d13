// kvr list PACK: the entries of a pack as a table, or as JSON.
#include <cstdio>

#include "core/command.h"
#include "core/json.h"
#include "core/pack_listing.h"
#include "core/standard_output.h"

namespace kvr {

namespace {

// A failure of OpenPack ends the command before anything is printed. A cut is not such a failure:
// the listing then holds the entries before it, which are printed as usual, and the cut is
// reported last.
int Run(Invocation& invocation) {
  const std::string& pack = invocation.args().operands[0];
  const bool json = invocation.args().Has("json");
  Reporter& report = invocation.report();
  PackListing listing;
  const Status status = OpenPack(pack, &listing);
  if (!status.ok()) {
    report.Fail(pack, status);
    return report.ExitCode();
  }
  // The column widths here must match those of the row format in the loop, or the headings drift
  // from their columns.
  if (!json) {
    PrintOut("%-8s %10s %10s  %-7s %13s %6s\n", "name", "position", "length", "variant", "size", "depth");
  }
  std::string entries;
  for (const PackEntry& entry : listing.entries) {
    const PictureFacts& facts = entry.picture;
    if (json) {
      JsonObject object;
      object.Add("name", entry.name).Add("position", entry.position).Add("length", entry.length);
      object.Add("variant", facts.variantName()).Add("width", facts.width).Add("height", facts.height);
      object.Add("depth", facts.depth);
      // The comma depends on `entries` still being empty, so the first object gets none and two
      // entries give {...},{...}.
      entries += (entries.empty() ? "" : ",") + object.str();
      continue;
    }
    // Joined into one string so that the pair is aligned as a single column: 640 x 480 is 9
    // characters, padded to 13.
    const std::string size = std::to_string(facts.width) + " x " + std::to_string(facts.height);
    PrintOut("%-8s %10llu %10llu  %-7s %13s %6u\n", entry.name.c_str(), static_cast<unsigned long long>(entry.position),
             static_cast<unsigned long long>(entry.length), facts.variantName(), size.c_str(), facts.depth);
  }
  if (json) {
    // Printed once, after the loop, so that the output is one JSON object; with no entries
    // "entries" is still there, as [].
    JsonObject object;
    object.Add("file", pack).AddRaw("entries", "[" + entries + "]");
    // A whole pack has no "cut" key at all, so a reader tests for its presence.
    if (listing.cut.found) {
      object.AddRaw("cut", CutAsJson(listing.cut));
    }
    PrintOut("%s\n", object.str().c_str());
  }
  // Applies to the table and to JSON alike, and must come before ExitCode is read.
  if (listing.cut.found) report.Fail(pack, CutMessage(listing));
  return report.ExitCode();
}

}  // namespace

const Command& ListCommand() {
  static const Command command = {
      "list",
      "PACK",
      "the entries of a pack: name, position, length, variant, size, depth",
      "Lists the entries of PACK as the archive plug-in lists them (000.KVR, 001.KVR, ...), one a\n"
      "line: name, position and length in bytes, and, as the image plug-in reports it, the\n"
      "picture's variant (PP, DC, pp, long8, long4), width x height and bit depth. A pack cut short\n"
      "(a picture that runs past the end of the file) lists the entries before the cut, names the\n"
      "cut on stderr and exits with 1. With --json, one JSON object: \"file\", \"entries\" (each with\n"
      "\"name\", \"position\", \"length\", \"variant\", \"width\", \"height\", \"depth\") and, when cut,\n"
      "\"cut\": {\"position\", \"needs\", \"remains\"}.\n",
      {kJsonOption},
      1,
      1,
      Run,
  };
  return command;
}

}  // namespace kvr
