// kvr info FILE...: one line for each file: a KVR picture, a KVR pack, or neither.
#include <cstdio>

#include "core/command.h"
#include "core/input_kind.h"
#include "core/json.h"
#include "core/pack_listing.h"
#include "core/standard_output.h"

namespace kvr {

namespace {

// Takes both whole words, since "entries" is not "entry" with an s added. Only 1 takes the
// singular: "0 bytes", "1 byte", "2 bytes".
std::string Plural(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Prints the line of one file; false when it could not be described.
Status DescribeFile(const std::string& path, bool json) {
  FileFacts file;
  Status status = ClassifyFile(path, &file);
  if (!status.ok()) return status;
  // The JSON object and the text line are filled side by side, whichever is wanted, and one of
  // them is printed at the very end. A failure on the way therefore returns with nothing printed;
  // a new fact has to be added to both.
  JsonObject object;
  object.Add("file", path);
  std::string line = path + ": ";
  if (file.kind == FileKind::Picture) {
    // The kind alone is not enough for a line: a picture that fails this check is reported as an
    // error instead of described.
    status = CheckWholePicture(file);
    if (!status.ok()) return status;
    const PictureFacts& facts = file.picture;
    object.Add("kind", "picture").Add("variant", facts.variantName()).Add("width", facts.width);
    object.Add("height", facts.height).Add("depth", facts.depth).Add("length", facts.length);
    line += "KVR picture, " + std::string(facts.variantName()) + ", " + std::to_string(facts.width) + " x " +
            std::to_string(facts.height) + ", " + std::to_string(facts.depth) + "-bit, " +
            Plural(facts.length, "byte", "bytes");
    // Left out when nothing follows the picture. One byte after it adds ", and 1 byte after it" to
    // the line.
    if (file.trailing > 0) {
      object.Add("trailing", file.trailing);
      line += ", and " + Plural(file.trailing, "byte", "bytes") + " after it";
    }
  } else if (file.kind == FileKind::Pack) {
    PackListing listing;
    status = ListPack(path, &listing);
    if (!status.ok()) return status;
    object.Add("kind", "pack").Add("entries", listing.entries.size());
    line += "KVR pack, " + Plural(listing.entries.size(), "entry", "entries");
    // Here a cut is part of the description, not a failure: the status stays Ok and the exit code
    // is not affected, unlike in convert and extract.
    if (listing.cut.found) {
      // Added raw because CutAsJson gives JSON already; as a string it would be quoted.
      object.AddRaw("cut", CutAsJson(listing.cut));
      line += ", " + CutMessage(listing);
    }
  } else {
    object.Add("kind", "neither");
    line += "neither a KVR picture nor a KVR pack";
  }
  PrintOut("%s\n", json ? object.str().c_str() : line.c_str());
  return Status::Ok();
}

int Run(Invocation& invocation) {
  const bool json = invocation.args().Has("json");
  for (const std::string& file : invocation.args().operands) {
    const Status status = DescribeFile(file, json);
    // A file that fails is reported and the next one is still described; the failure shows in the
    // exit code at the end.
    if (!status.ok()) invocation.report().Fail(file, status);
  }
  return invocation.report().ExitCode();
}

}  // namespace

const Command& InfoCommand() {
  static const Command command = {
      "info",
      "FILE...",
      "what each file is: a KVR picture, a KVR pack, or neither",
      "Prints one line for each FILE, as the plug-ins see it: a KVR picture (its variant, width x\n"
      "height, bit depth and length in bytes, and the bytes after it, if any), a KVR pack (its\n"
      "number of entries, and where it was cut short if a picture runs past its end), or neither.\n"
      "A file is a pack when the archive plug-in takes it for one, or when the image plug-in takes\n"
      "it for a picture that another picture's header follows (a pack cut short in its second\n"
      "picture, say); else a picture when the image plug-in takes it. With --json each line is a\n"
      "JSON object instead: \"file\", \"kind\" (\"picture\", \"pack\" or \"neither\"), and for a picture\n"
      "\"variant\" (PP, DC, pp, long8, long4), \"width\", \"height\", \"depth\", \"length\" and, when bytes\n"
      "follow it, \"trailing\", for a pack \"entries\" and, when cut, \"cut\": {\"position\", \"needs\",\n"
      "\"remains\"}. A file that cannot be read or described is reported on stderr and gets no line.\n",
      {kJsonOption},
      1,
      kManyOperands,
      Run,
  };
  return command;
}

}  // namespace kvr
