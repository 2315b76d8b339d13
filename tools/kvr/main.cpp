// kvr: KVR pictures and packs on the command line, through libkvr.
// The dispatcher: finds the command in the table, parses its options, answers --help and
// --version, and runs it.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "core/command.h"
#include "core/interrupts.h"
#include "core/standard_output.h"
#include "kvr.h"

namespace {

using kvr::Command;

const char kVersion[] = "1.0";

// The name must match exactly, case included; null means no such command, which Dispatch turns
// into a usage error.
const Command* FindCommand(const std::string& name) {
  for (const Command* command : kvr::CommandTable()) {
    if (name == command->name) return command;
  }
  return nullptr;
}

// Built as a string, not printed, because Dispatch sends it to standard output for --help but to
// standard error when no command was given.
std::string Overview() {
  std::string text =
      "Usage: kvr COMMAND [OPTION...] [ARGUMENT...]\n"
      "\n"
      "Inspects, extracts and converts KVR pictures and packs with libkvr, which reads them as\n"
      "the image and archive plug-ins do, and writes KVR pictures and packs of PNG files.\n"
      "\n"
      "Commands:\n";
  for (const Command* command : kvr::CommandTable()) {
    const std::string synopsis = std::string(command->name) + " " + command->operands;
    // A table line must fit in 255 characters with its newline: snprintf cuts off whatever is
    // beyond that.
    char line[256];
    std::snprintf(line, sizeof line, "  %-30s %s\n", synopsis.c_str(), command->summary);
    text += line;
  }
  return text +
         "\n"
         "Options:\n"
         "  -h, --help     show this help; 'kvr COMMAND --help' shows a command's\n"
         "  --version      show the version, and libkvr's\n"
         "\n"
         "Exit status: 0 when everything worked, 1 when some input failed (the others are\n"
         "still done), 2 for a usage error.\n";
}

void PrintCommandHelp(const Command& command) {
  kvr::PrintOut("Usage: kvr %s %s [OPTION...]\n\n%s\nOptions:\n", command.name, command.operands, command.description);
  // A copy, since the table's command is const. The help entry added here matches the one Dispatch
  // adds before parsing, so the two must change together.
  std::vector<kvr::OptionSpec> options = command.options;
  options.push_back({"help", 'h', nullptr, "show this help"});
  for (const kvr::OptionSpec& option : options) {
    // Four spaces stand in for a missing "-x, ", so that the long names line up.
    std::string left = option.shortName != 0 ? std::string("-") + option.shortName + ", " : "    ";
    left += std::string("--") + option.longName;
    if (option.valueName != nullptr) left += std::string(" ") + option.valueName;
    // Two spaces at least before the help, which is how help2man tells it from the option.
    if (left.size() >= 22) left += ' ';
    // "-h, --help" is 10 characters, so it is padded by 12 and the format adds one space more. At
    // 22 characters or over there is no padding, and the space appended above makes the second.
    kvr::PrintOut("  %-22s %s\n", left.c_str(), option.help);
  }
}

int PrintVersion() {
  kvr::PrintOut("kvr %s\nlibkvr %s\n", kVersion, kvr_version_string());
  return 0;
}

// For errors found before a command is known; later ones go through CommandUsageError. It only
// returns the exit status, so the caller must return it in turn.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "kvr: %s\nTry 'kvr --help'.\n", message.c_str());
  return 2;
}

int Dispatch(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(Overview().c_str(), stderr);
    return 2;
  }
  const std::string first = argv[1];
  if (first == "--help" || first == "-h") {
    kvr::PrintOut("%s", Overview().c_str());
    return 0;
  }
  if (first == "--version") return PrintVersion();
  const Command* command = FindCommand(first);
  if (command == nullptr) {
    // An empty first argument has no dash to look at and is reported as an unknown command.
    if (!first.empty() && first[0] == '-') return UsageError("unknown option '" + first + "'");
    return UsageError("unknown command '" + first + "'");
  }

  std::vector<kvr::OptionSpec> options = command->options;
  options.push_back({"help", 'h', nullptr, "show this help"});
  kvr::ParsedArgs args;
  std::string error;
  if (!kvr::ParseArguments(options, std::vector<std::string>(argv + 2, argv + argc), &args, &error)) {
    return kvr::CommandUsageError(*command, error);
  }
  // Tested before the operands are counted, so that 'kvr COMMAND --help' works without them.
  if (args.Has("help")) {
    PrintCommandHelp(*command);
    return 0;
  }
  if (args.operands.size() < command->leastOperands) {
    return kvr::CommandUsageError(*command, std::string("missing operand: ") + command->operands);
  }
  if (args.operands.size() > command->mostOperands) {
    // The index names the first operand too many: with at most 2 allowed and 3 given, it is
    // operands[2], the third.
    return kvr::CommandUsageError(*command, "unexpected operand '" + args.operands[command->mostOperands] + "'");
  }
  // The arguments are moved from here on, so every check on them has to come before this.
  kvr::Invocation invocation(*command, std::move(args));
  return command->run(invocation);
}

}  // namespace

int main(int argc, char** argv) {
  kvr::HandleInterrupts();
  // Stays 1 when Dispatch throws, since the assignment below is then never reached.
  int exitCode = 1;
  // What the commands do not catch themselves ends the run with a word, never with an abort; the
  // objects unwound on the way remove their temporary files.
  try {
    exitCode = Dispatch(argc, argv);
  } catch (const std::bad_alloc&) {
    kvr::PrintError("out of memory");
  } catch (const std::system_error& error) {
    kvr::PrintError(error.what());
  }
  // Reached after a caught exception too, and what it returns is the exit status of the process.
  return kvr::FinishOut(exitCode);
}
