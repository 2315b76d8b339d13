/*
 * Holds the option specs that commands share, reads two of those options, and turns a command line
 * mistake into a message on stderr with exit code 2. JobsOption and CompressionOption take their
 * text from the parsed arguments and report a bad value themselves through UsageError, so a caller
 * that gets false need not print anything more.
 */
#include "core/command.h"

#include <cstdio>

#include "core/jobs.h"

namespace kvr {

const OptionSpec kOutputFolderOption = {"output", 'o', "DIR", "write into DIR"};
const OptionSpec kForceOption = {"force", 'f', nullptr, "replace output files that exist"};
const OptionSpec kQuietOption = {"quiet", 'q', nullptr, "no progress bar and no summary"};
const OptionSpec kJobsOption = {"jobs", 'j', "N", "work on N entries at once (default: one per processor)"};
const OptionSpec kJsonOption = {"json", 0, nullptr, "print JSON, one object a line, for scripts"};
const OptionSpec kCompressionOption = {"compression", 0, "MODE", "PNG compression: fast, default or best (default)"};

int CommandUsageError(const Command& command, const std::string& message) {
  std::fprintf(stderr, "kvr %s: %s\nTry 'kvr %s --help'.\n", command.name, message.c_str(), command.name);
  return 2;
}

int Invocation::UsageError(const std::string& message) const { return CommandUsageError(command_, message); }

bool JobsOption(const Invocation& invocation, unsigned* jobs) {
  const std::string text = invocation.args().Value("jobs", "");
  if (text.empty()) {
    *jobs = ProcessorCount();
    return true;
  }
  long value = 0;
  // The range refuses 0 and keeps the value small enough for the cast to unsigned below; on
  // failure `*jobs` is left as it was.
  if (!ParseNumber(text, 1, 1024, &value)) {
    invocation.UsageError("--jobs takes a number from 1 to 1024, not '" + text + "'");
    return false;
  }
  *jobs = static_cast<unsigned>(value);
  return true;
}

}  // namespace kvr

namespace kvr {

bool CompressionOption(const Invocation& invocation, PngCompression* compression) {
  // The fallback goes through the same parser as a typed mode, so "default" must stay a word
  // ParsePngCompression takes, or runs without the option would fail.
  const std::string text = invocation.args().Value("compression", "default");
  if (ParsePngCompression(text, compression)) return true;
  invocation.UsageError("--compression is fast, default or best, not '" + text + "'");
  return false;
}

}  // namespace kvr
