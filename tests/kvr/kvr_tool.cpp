/*
 * Runs a program in a child process, collects what it writes, watches its memory and time, and
 * turns its end into a Run. The public runners only choose a program and a RunSetup; RunWith does
 * the work. It forks, the child goes through SetUpChild and Exec, and the parent stays in Drain
 * until the outputs end. Only then is the child reaped, which yields the exit status and the peak
 * memory together. The other functions prepare folders and read results for the tests.
 */
#include "kvr_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kvr_test {

namespace {

// The pointers reach into `program` and `args`, so both must outlive the result. execv finds the
// end by the null: two arguments make four entries.
std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// In the child: into `folder`, then the program; never returns.
[[noreturn]] void Exec(const std::string& program, std::vector<char*>& argv, const std::string& folder) {
  // _exit, not exit: the child holds a copy of the test's buffers and exit handlers, which must
  // not run twice. 126 tells a folder that cannot be entered from 127, a program that cannot be
  // started.
  if (chdir(folder.c_str()) != 0) _exit(126);
  execv(program.c_str(), argv.data());
  _exit(127);
}

// Numbers a death by signal as a shell does: SIGKILL, 9, gives signal 9 and exitCode 137.
void ReadStatus(int status, Run* run) {
  if (WIFEXITED(status)) {
    run->exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    run->signal = WTERMSIG(status);
    run->exitCode = 128 + run->signal;
  }
}

// The resident memory of process `pid` now, in bytes; 0 when it cannot be read.
uint64_t ResidentBytes(pid_t pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  uint64_t size = 0, resident = 0;
  if (!(statm >> size >> resident)) return 0;
  // statm counts in pages: with pages of 4096 bytes, 2560 resident pages are 10 MiB.
  return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// Reads `fds` until each is at its end (or, for a terminal, gives EIO), appending to `outs`, and
// keeps an eye on the program meanwhile: its memory, its time, and what the test does to it.
void Drain(std::vector<int> fds, std::vector<std::string*> outs, pid_t child, const RunSetup& setup, Run* run) {
  const auto started = std::chrono::steady_clock::now();
  std::vector<bool> open(fds.size(), true);
  bool killed = false;
  while (std::count(open.begin(), open.end(), true) > 0) {
    std::vector<pollfd> polls;
    // Ended descriptors are left out of `polls`, so positions shift; `which` leads back to `fds`,
    // `outs` and `open`. With stdout ended and stderr still open, which[0] is 1.
    std::vector<size_t> which;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (!open[i]) continue;
      polls.push_back(pollfd{fds[i], POLLIN, 0});
      which.push_back(i);
    }
    // The wait of 10 ms brings the loop round even when the program is silent, so that the checks
    // below still happen.
    if (poll(polls.data(), polls.size(), 10) < 0 && errno != EINTR) return;
    for (size_t k = 0; k < polls.size(); ++k) {
      if (polls[k].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = read(polls[k].fd, buffer, sizeof buffer);
      if (n > 0) {
        outs[which[k]]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // A hang-up sets revents too, so the end shows here as a read of 0 bytes or as an error.
        // Only EINTR keeps the descriptor for another round.
        open[which[k]] = false;
      }
    }
    // After the kill the loop only reads what is left, until the outputs end; neither limit is
    // judged again and whileRunning is not called any more.
    if (killed) continue;
    // Memory is judged first, so a run past both limits in one round counts as overCeiling, not
    // timedOut.
    if (setup.residentCeiling != 0 && ResidentBytes(child) > setup.residentCeiling) {
      run->overCeiling = killed = true;
    } else if (std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() >
               setup.timeoutSeconds) {
      run->timedOut = killed = true;
    }
    if (killed) {
      kill(child, SIGKILL);
    } else if (setup.whileRunning) {
      setup.whileRunning(child);
    }
  }
}

// In the child: stdin, stdout and stderr as `setup` says (on pipes, unless on a terminal).
void SetUpChild(const RunSetup& setup, int outPipe, int errPipe) {
  // With terminalColumns set, forkpty has already put the terminal on 0, 1 and 2, and the two
  // paths are not used. Otherwise they are opened before Exec changes the folder, so a relative
  // one starts from the test's own working folder. stdoutPath must exist, as nothing creates it.
  if (setup.terminalColumns == 0) {
    dup2(open(setup.stdinPath.c_str(), O_RDONLY), 0);
    dup2(setup.stdoutPath.empty() ? outPipe : open(setup.stdoutPath.c_str(), O_WRONLY), 1);
    dup2(errPipe, 2);
  }
  // An ignored signal stays ignored across execv, which is what lets this reach the program.
  for (int signal : setup.ignoredSignals) std::signal(signal, SIG_IGN);
  if (setup.addressSpaceLimit != 0) {
    // Soft and hard limit are the same, so that the program cannot simply raise its own.
    const rlimit limit{setup.addressSpaceLimit, setup.addressSpaceLimit};
    setrlimit(RLIMIT_AS, &limit);
  }
}

Run RunWith(const std::string& program, const std::vector<std::string>& args, const std::string& folder,
            const RunSetup& setup) {
  Run run;
  std::vector<char*> argv = Argv(program, args);
  int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
  int terminal = -1;
  pid_t child;
  if (setup.terminalColumns > 0) {
    winsize size{};
    size.ws_row = 30;
    size.ws_col = static_cast<unsigned short>(setup.terminalColumns);
    child = forkpty(&terminal, nullptr, nullptr, &size);
  } else {
    // dup2 clears O_CLOEXEC on the copies at 1 and 2, so the program keeps those and loses the
    // pipes' original descriptors. Otherwise a pipe would stay open after the program had closed
    // its stdout.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe failed";
      return run;
    }
    child = fork();
  }
  if (child < 0) {
    ADD_FAILURE() << "fork failed";
    return run;
  }
  if (child == 0) {
    SetUpChild(setup, outPipe[1], errPipe[1]);
    Exec(program, argv, folder);
  }
  if (terminal >= 0) {
    Drain({terminal}, {&run.out}, child, setup, &run);  // ends with EIO once the program has gone
    close(terminal);
  } else {
    // The parent's own write ends must go before Drain: while one is open, the pipe never reaches
    // its end and the loop would not finish.
    close(outPipe[1]);
    close(errPipe[1]);
    if (setup.stdoutPath.empty()) {
      Drain({outPipe[0], errPipe[0]}, {&run.out, &run.err}, child, setup, &run);
    } else {
      Drain({errPipe[0]}, {&run.err}, child, setup, &run);
    }
    close(outPipe[0]);
    close(errPipe[0]);
  }
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this one child; getrusage with RUSAGE_CHILDREN would give the largest
  // of all children reaped so far.
  wait4(child, &status, 0, &usage);
  ReadStatus(status, &run);
  // Linux counts ru_maxrss in KiB.
  run.peakResident = static_cast<uint64_t>(usage.ru_maxrss) * 1024;
  return run;
}

// The tool under test: the one built with these tests, or the one KVR_TOOL_UNDER_TEST names (a
// build of another commit, to see a test fail where a fix is missing).
std::string Tool() {
  const char* other = std::getenv("KVR_TOOL_UNDER_TEST");
  return other != nullptr && *other != 0 ? other : KVR_TOOL;
}

}  // namespace

Run RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder) {
  return RunWith(program, args, folder, RunSetup());
}

Run RunKvr(const std::vector<std::string>& args, const std::string& folder) {
  return RunWith(Tool(), args, folder, RunSetup());
}

Run RunKvrOnTerminal(const std::vector<std::string>& args, const std::string& folder) {
  RunSetup setup;
  setup.terminalColumns = 100;
  return RunWith(Tool(), args, folder, setup);
}

Run RunKvrWith(const std::vector<std::string>& args, const std::string& folder, const RunSetup& setup) {
  return RunWith(Tool(), args, folder, setup);
}

std::string TestFolder() {
  // Null outside a running test, so the folder can be asked for only from within one.
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  // Parameterised tests have slashes in their names, which would make nested folders.
  std::replace(name.begin(), name.end(), '/', '_');
  const std::string folder = fixtures::ScratchPath(name);
  // A second call in the same test gives the same folder, emptied again.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

std::string WriteIn(const std::string& folder, const std::string& name, const fixtures::Bytes& bytes) {
  const std::string path = folder + "/" + name;
  fixtures::WriteFileBytes(path, bytes);
  return path;
}

std::string EntryName(size_t index, const std::string& suffix) {
  std::string digits = std::to_string(index);
  // 7 becomes "007" and 1234 stays as it is; without the check, 3 - 4 would wrap round to a huge
  // count.
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return digits + suffix;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A last line without a line end counts too, and an empty text has no lines.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> TemporaryFilesIn(const std::string& folder) {
  std::vector<std::string> found;
  if (!std::filesystem::is_directory(folder)) return found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (name.size() > 1 && name[0] == '.' && name.find(".kvr-") != std::string::npos) found.push_back(entry.path());
  }
  return found;
}

// GCC defines the macros, Clang answers __has_feature. That test is nested because a preprocessor
// without __has_feature could not parse the call.
bool BuiltWithSanitizers() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  if (!std::filesystem::is_directory(folder)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  // The order of a directory_iterator is unspecified; sorting lets tests compare with a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kvr_test
