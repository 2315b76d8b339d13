// The command line of one command: its options (from the command's table of them) and its
// operands, in any order; "--" ends the options.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace kvr {

struct OptionSpec {
  const char* longName;   // "output", given as --output
  char shortName;         // 'o', given as -o; 0 for none
  const char* valueName;  // "DIR" for an option that takes a value, null for a switch
  const char* help;
};

struct ParsedArgs {
  std::map<std::string, std::string> values;  // by long name
  std::set<std::string> switches;
  std::vector<std::string> operands;

  bool Has(const std::string& name) const { return switches.count(name) != 0 || values.count(name) != 0; }
  std::string Value(const std::string& name, const std::string& fallback) const;
};

// Parses `args` against `options`: --name, --name=value, --name value, -x, -x value, -xvalue. A
// second use of an option overrides the first. False with `error` for an unknown option, a
// missing or empty value, or a value given to a switch.
bool ParseArguments(const std::vector<OptionSpec>& options, const std::vector<std::string>& args,
                    ParsedArgs* parsed, std::string* error);

// The decimal number `text` if it lies in [least, most].
bool ParseNumber(const std::string& text, long least, long most, long* value);

}  // namespace kvr
