#include "kvr_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace kvr_test {

namespace {

std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// In the child: into `folder`, then the program; never returns.
[[noreturn]] void Exec(const std::string& program, std::vector<char*>& argv, const std::string& folder) {
  if (chdir(folder.c_str()) != 0) _exit(126);
  execv(program.c_str(), argv.data());
  _exit(127);
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Reads `fds` until each is at its end (or, for a terminal, gives EIO), appending to `outs`.
void Drain(std::vector<int> fds, std::vector<std::string*> outs) {
  std::vector<bool> open(fds.size(), true);
  while (std::count(open.begin(), open.end(), true) > 0) {
    std::vector<pollfd> polls;
    std::vector<size_t> which;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (!open[i]) continue;
      polls.push_back(pollfd{fds[i], POLLIN, 0});
      which.push_back(i);
    }
    if (poll(polls.data(), polls.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (size_t k = 0; k < polls.size(); ++k) {
      if (polls[k].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = read(polls[k].fd, buffer, sizeof buffer);
      if (n > 0) {
        outs[which[k]]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        open[which[k]] = false;
      }
    }
  }
}

}  // namespace

Run RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder) {
  Run run;
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return run;
  }
  std::vector<char*> argv = Argv(program, args);
  const pid_t child = fork();
  if (child == 0) {
    const int none = open("/dev/null", O_RDONLY);
    dup2(none, 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    Exec(program, argv, folder);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  Drain({outPipe[0], errPipe[0]}, {&run.out, &run.err});
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  waitpid(child, &status, 0);
  run.exitCode = ExitCodeOf(status);
  return run;
}

Run RunKvr(const std::vector<std::string>& args, const std::string& folder) {
  return RunProgram(KVR_TOOL, args, folder);
}

Run RunKvrOnTerminal(const std::vector<std::string>& args, const std::string& folder) {
  Run run;
  const std::string program = KVR_TOOL;
  std::vector<char*> argv = Argv(program, args);
  winsize size{};
  size.ws_row = 30;
  size.ws_col = 100;
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
  if (child < 0) {
    ADD_FAILURE() << "forkpty failed";
    return run;
  }
  if (child == 0) Exec(program, argv, folder);
  Drain({terminal}, {&run.out});  // ends with EIO once the program has gone
  close(terminal);
  int status = 0;
  waitpid(child, &status, 0);
  run.exitCode = ExitCodeOf(status);
  return run;
}

std::string TestFolder() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  std::replace(name.begin(), name.end(), '/', '_');
  const std::string folder = fixtures::ScratchPath(name);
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
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return digits + suffix;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  if (!std::filesystem::is_directory(folder)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kvr_test
