// Running the built kvr as a user runs it: with arguments, in a folder, its output on pipes or on
// a terminal; and a fresh scratch folder for each test.
#pragma once

#include <string>
#include <vector>

#include "kvr_fixtures.h"

namespace kvr_test {

struct Run {
  int exitCode = -1;  // the program's exit status; 128 + the signal if it was killed
  std::string out;
  std::string err;
};

// kvr ARGS... with `folder` as its working folder, stdout and stderr on pipes, stdin empty.
Run RunKvr(const std::vector<std::string>& args, const std::string& folder);

// The same with stdout and stderr on a pseudo-terminal of 100 columns; `out` holds everything
// the terminal received.
Run RunKvrOnTerminal(const std::vector<std::string>& args, const std::string& folder);

// Any program, as RunKvr runs kvr.
Run RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder);

// An empty folder of the current test's own, in the build tree's scratch folder.
std::string TestFolder();

// Writes `bytes` to `folder`/`name` and returns the path.
std::string WriteIn(const std::string& folder, const std::string& name, const fixtures::Bytes& bytes);

// Entry `index`'s listed name with `suffix` for ".KVR": "003.png".
std::string EntryName(size_t index, const std::string& suffix = ".KVR");

// The lines of `text`, without their line ends.
std::vector<std::string> Lines(const std::string& text);

// The names in `folder`, sorted.
std::vector<std::string> Names(const std::string& folder);

}  // namespace kvr_test
