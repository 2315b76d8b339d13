/*
 * Turns a command's words into operands, switches and option values, guided by the command's own
 * table of options. ParseArguments walks the words once, looks each option up by its long or short
 * name and files it under the long name, so later code need not know which form was typed. It
 * stops at the first error with a message for the user. Values stay text; ParseNumber converts and
 * checks those that are numbers.
 */
#include "core/arguments.h"

#include <cerrno>
#include <cstdlib>

namespace kvr {

// Switches are kept apart from values, so asking for one here gives the fallback. ParseArguments
// refuses empty values, so a caller may pass "" as the fallback and take it to mean "not given".
std::string ParsedArgs::Value(const std::string& name, const std::string& fallback) const {
  auto found = values.find(name);
  return found == values.end() ? fallback : found->second;
}

namespace {

// Matches whole names only, no abbreviations. The result points into `options`, which must outlive
// it.
const OptionSpec* FindLong(const std::vector<OptionSpec>& options, const std::string& name) {
  for (const OptionSpec& option : options) {
    if (name == option.longName) return &option;
  }
  return nullptr;
}

const OptionSpec* FindShort(const std::vector<OptionSpec>& options, char name) {
  for (const OptionSpec& option : options) {
    // A short name of 0 marks an option that has only a long one.
    if (option.shortName != 0 && option.shortName == name) return &option;
  }
  return nullptr;
}

}  // namespace

// On false, `parsed` may already hold what came before the faulty word.
bool ParseArguments(const std::vector<OptionSpec>& options, const std::vector<std::string>& args,
                    ParsedArgs* parsed, std::string* error) {
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty word are operands too.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      parsed->operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const OptionSpec* option;
    std::string shown;
    std::string inlineValue;
    bool hasInlineValue = false;
    if (arg[1] == '-') {
      // Splits at the first '=': --cell=64 gives "cell" and "64". The length is equals - 2 because
      // the name starts after the two dashes.
      const size_t equals = arg.find('=');
      const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
      if (equals != std::string::npos) {
        inlineValue = arg.substr(equals + 1);
        hasInlineValue = true;
      }
      option = FindLong(options, name);
      shown = "--" + name;
    } else {
      // Switches may share one dash (-qf); an option with a value takes the rest of the word.
      size_t at = 1;
      // In -qoA.png, q is stored as a switch and o takes "A.png". The last letter is left to the
      // checks below, which also catch an unknown one.
      option = FindShort(options, arg[at]);
      while (option != nullptr && option->valueName == nullptr && at + 1 < arg.size()) {
        parsed->switches.insert(option->longName);
        option = FindShort(options, arg[++at]);
      }
      shown = std::string("-") + arg[at];
      if (at + 1 < arg.size()) {
        inlineValue = arg.substr(at + 1);
        hasInlineValue = true;
      }
    }
    if (option == nullptr) {
      *error = "unknown option '" + shown + "'";
      return false;
    }
    if (option->valueName == nullptr) {
      // Only a long switch, such as --quiet=1, gets here; the loop above uses up grouped letters.
      if (hasInlineValue) {
        *error = "option '" + shown + "' takes no value";
        return false;
      }
      parsed->switches.insert(option->longName);
      continue;
    }
    if (!hasInlineValue) {
      if (i + 1 >= args.size()) {
        *error = "option '" + shown + "' needs a value (" + option->valueName + ")";
        return false;
      }
      // The next word is taken whatever it looks like, even with a leading dash.
      inlineValue = args[++i];
    }
    if (inlineValue.empty()) {  // -o '' is no folder, not the working one
      *error = "option '" + shown + "' needs a value (" + option->valueName + "), not ''";
      return false;
    }
    // A repeated option keeps its last value.
    parsed->values[option->longName] = inlineValue;
  }
  return true;
}

bool ParseNumber(const std::string& text, long least, long most, long* value) {
  // strtol would skip leading spaces and accept a sign, so the first character must be a digit.
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  errno = 0;
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  // Refuses overflow (through errno, cleared above because strtol does not), trailing text as in
  // "12px", and numbers out of range, leaving `value` untouched.
  if (errno != 0 || *end != 0 || parsed < least || parsed > most) return false;
  *value = parsed;
  return true;
}

}  // namespace kvr
