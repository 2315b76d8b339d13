// Ctrl-C, a terminal that goes away, and kill: SIGINT, SIGHUP and SIGTERM end a run cleanly.
// Every temporary file of the run is removed (temporary_files.h), the progress line cleared, and
// then the process ends as the signal would have ended it, so that a shell or a script sees the
// signal. A signal that was ignored when the program started (as nohup leaves SIGHUP) stays
// ignored.
#pragma once

namespace kvr {

// Called once at the start of main, before any other thread is started: the signals are blocked
// in every thread and waited for by a thread of their own, which does the clean-up in ordinary
// code, away from whatever the other threads hold. When that thread cannot be started the
// signals keep their ordinary effect.
void HandleInterrupts();

}  // namespace kvr
