// Running the built kvr as a user runs it: with arguments, in a folder, its output on pipes or on
// a terminal; and a fresh scratch folder for each test.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kvr_fixtures.h"

namespace kvr_test {

struct Run {
  int exitCode = -1;  // the program's exit status; 128 + the signal if it was killed
  int signal = 0;     // the signal that ended it, 0 when it exited
  std::string out;
  std::string err;
  uint64_t peakResident = 0;  // its largest resident memory, in bytes (getrusage of the child)
  bool overCeiling = false;   // killed for passing RunSetup::residentCeiling
  bool timedOut = false;      // killed for running past RunSetup::timeoutSeconds
};

// How a run is set up beyond its arguments.
struct RunSetup {
  unsigned terminalColumns = 0;          // stdout and stderr on a pseudo-terminal this wide; 0: pipes
  std::string stdinPath = "/dev/null";   // what stdin reads
  std::string stdoutPath;                // stdout to this file (/dev/full) instead of a pipe
  uint64_t addressSpaceLimit = 0;        // RLIMIT_AS of the program, in bytes; 0 for none
  std::vector<int> ignoredSignals;       // ignored when the program starts, as nohup leaves SIGHUP
  uint64_t residentCeiling = 0;          // SIGKILL when its resident memory passes this; 0 for none
  double timeoutSeconds = 60;            // SIGKILL when it runs longer
  // Called about every 10 ms while the program runs, with its process id (to send it signals).
  std::function<void(pid_t)> whileRunning;
};

// kvr ARGS... with `folder` as its working folder, stdout and stderr on pipes, stdin empty.
Run RunKvr(const std::vector<std::string>& args, const std::string& folder);

// The same with stdout and stderr on a pseudo-terminal of 100 columns; `out` holds everything
// the terminal received.
Run RunKvrOnTerminal(const std::vector<std::string>& args, const std::string& folder);

// kvr ARGS... set up as `setup` says.
Run RunKvrWith(const std::vector<std::string>& args, const std::string& folder, const RunSetup& setup);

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

// The names in `folder` and the folders below it that a run leaves only when it was stopped half
// way: its temporary files (".NAME.kvr-PID-N").
std::vector<std::string> TemporaryFilesIn(const std::string& folder);

// True when the tool and these tests are built with a sanitizer, under which a limit on the
// address space cannot be set (the sanitizer reserves terabytes of it).
bool BuiltWithSanitizers();

}  // namespace kvr_test
