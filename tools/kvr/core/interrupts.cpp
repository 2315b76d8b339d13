/*
 * Turns the stop signals into ordinary control flow: they are blocked, and a detached thread takes
 * the first one with sigwait, cleans up, then raises it again with its default effect.
 */
#include "core/interrupts.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <system_error>
#include <thread>

#include "core/progress.h"
#include "core/temporary_files.h"

namespace kvr {

namespace {

const int kStopSignals[] = {SIGINT, SIGHUP, SIGTERM};

[[noreturn]] void WaitAndStop(sigset_t signals) {
  int signal = 0;
  while (sigwait(&signals, &signal) != 0) {
  }
  ProgressBar::ClearForGood();
  RemoveAllTemporaryFilesForGood();
  // Now the signal's own effect: blocked no more, it ends the process at once.
  std::signal(signal, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  // raise aims at the calling thread, so opening this thread's mask is enough.
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  raise(signal);
  // Reached only if raise returns; 128 plus the number is how shells report a signal's end, 130
  // for SIGINT.
  _exit(128 + signal);
}

}  // namespace

void HandleInterrupts() {
  sigset_t signals;
  sigemptyset(&signals);
  bool any = false;
  for (int signal : kStopSignals) {
    struct sigaction current;
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaddset(&signals, signal);
    any = true;
  }
  if (!any) return;
  sigset_t before;
  // New threads inherit the mask, so blocking comes before the waiting thread starts.
  pthread_sigmask(SIG_BLOCK, &signals, &before);
  try {
    std::thread(WaitAndStop, signals).detach();
  } catch (const std::exception&) {  // no thread to be had (std::system_error, std::bad_alloc)
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
}

}  // namespace kvr
