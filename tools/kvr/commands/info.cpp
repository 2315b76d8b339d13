// kvr info FILE...: one line for each file: a KVR picture, a KVR pack, or neither.
#include <cstdio>

#include "core/command.h"
#include "core/json.h"
#include "core/pack.h"
#include "core/picture.h"

namespace kvr {

namespace {

std::string Plural(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Prints the line of one file; false when it could not be described.
Status DescribeFile(const Plugins& plugins, const std::string& file, bool json) {
  FileKind kind;
  uint64_t size = 0;
  Status status = ClassifyFile(plugins, file, &kind, &size);
  if (!status.ok()) return status;
  JsonObject object;
  object.Add("file", file);
  std::string line = file + ": ";
  if (kind == FileKind::Picture) {
    PictureFacts facts;
    status = DescribePicture(plugins.meran, PictureAt{file, 0, size}, &facts);
    if (!status.ok()) return status;
    object.Add("kind", "picture").Add("variant", InfoOf(facts.variant).name).Add("width", facts.width);
    object.Add("height", facts.height).Add("depth", facts.depth).Add("length", facts.length);
    line += "KVR picture, " + std::string(InfoOf(facts.variant).name) + ", " + std::to_string(facts.width) +
            " x " + std::to_string(facts.height) + ", " + std::to_string(facts.depth) + "-bit, " +
            Plural(facts.length, "byte", "bytes");
  } else if (kind == FileKind::Pack) {
    PackListing listing;
    status = ListPack(plugins, file, &listing);
    if (!status.ok()) return status;
    object.Add("kind", "pack").Add("entries", listing.entries.size());
    line += "KVR pack, " + Plural(listing.entries.size(), "entry", "entries");
    if (listing.cut.found) {
      object.AddRaw("cut", CutAsJson(listing.cut));
      line += ", " + CutMessage(listing);
    }
  } else {
    object.Add("kind", "neither");
    line += "neither a KVR picture nor a KVR pack";
  }
  std::printf("%s\n", json ? object.str().c_str() : line.c_str());
  return Status::Ok();
}

int Run(Invocation& invocation) {
  const Plugins* plugins = invocation.plugins();
  if (plugins == nullptr) return 1;
  const bool json = invocation.args().Has("json");
  for (const std::string& file : invocation.args().operands) {
    const Status status = DescribeFile(*plugins, file, json);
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
      "height, bit depth and length in bytes), a KVR pack (its number of entries, and where it was\n"
      "cut short if a picture runs past its end), or neither. A file is a pack when the archive\n"
      "plug-in takes it for one, else a picture when the image plug-in does. With --json each line\n"
      "is a JSON object instead: \"file\", \"kind\" (\"picture\", \"pack\" or \"neither\"), and for a\n"
      "picture \"variant\" (PP, DC, pp, long8, long4), \"width\", \"height\", \"depth\", \"length\", for a\n"
      "pack \"entries\" and, when cut, \"cut\": {\"position\", \"needs\", \"remains\"}. A file that cannot\n"
      "be read or described is reported on stderr and gets no line.\n",
      {kJsonOption},
      1,
      kManyOperands,
      Run,
  };
  return command;
}

}  // namespace kvr
