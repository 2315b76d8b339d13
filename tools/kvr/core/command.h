// A command of the tool: its name, its help, its options, and the function that runs it. The
// dispatcher finds a command in the table (commands/command_table.cpp), parses its options, answers
// --help, and checks the number of operands before the command runs.
#pragma once

#include <string>
#include <vector>

#include "core/arguments.h"
#include "core/png_writer.h"
#include "core/report.h"

namespace kvr {

struct Command;

// One run of a command: what was asked, and where messages go.
class Invocation {
 public:
  Invocation(const Command& command, ParsedArgs args) : command_(command), args_(std::move(args)) {}

  const Command& command() const { return command_; }
  const ParsedArgs& args() const { return args_; }
  Reporter& report() { return reporter_; }

  // Tells the user how the command line is wrong; returns the exit code for it, 2.
  int UsageError(const std::string& message) const;

 private:
  const Command& command_;
  ParsedArgs args_;
  Reporter reporter_;
};

struct Command {
  const char* name;
  const char* operands;     // "PACK [ENTRY...]"
  const char* summary;      // one line for kvr --help
  const char* description;  // the paragraphs of kvr COMMAND --help, lines ending in \n
  std::vector<OptionSpec> options;
  size_t leastOperands;
  size_t mostOperands;      // kManyOperands for no limit
  int (*run)(Invocation& invocation);  // the exit code: 0 all worked, 1 some input failed
};

constexpr size_t kManyOperands = static_cast<size_t>(-1);

// Tells the user how the command line of `command` is wrong; returns the exit code for it, 2.
int CommandUsageError(const Command& command, const std::string& message);

// The commands, in the order kvr --help lists them.
const std::vector<const Command*>& CommandTable();

// Options several commands share, with one meaning everywhere.
extern const OptionSpec kOutputFolderOption;  // -o, --output DIR
extern const OptionSpec kForceOption;         // -f, --force
extern const OptionSpec kQuietOption;         // -q, --quiet
extern const OptionSpec kJobsOption;          // -j, --jobs N
extern const OptionSpec kJsonOption;          // --json
extern const OptionSpec kCompressionOption;   // --compression fast|default|best

// --jobs N, or the number of processors; false after a usage error message.
bool JobsOption(const Invocation& invocation, unsigned* jobs);

// --compression MODE, or PngCompression::Default; false after a usage error message.
bool CompressionOption(const Invocation& invocation, PngCompression* compression);

}  // namespace kvr
