// What the tool prints on stdout goes through here, so that a write that fails (a full disk, a
// closed pipe, a file that may grow no more) is told to the user and fails the run instead of
// passing unseen.
#pragma once

namespace kvr {

// printf to stdout, remembering why the first failed write failed.
void PrintOut(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Flushes stdout, as before a message on stderr, remembering why it failed if it does.
void FlushOut();

// At the end of the program: flushes stdout and, when any write to it failed, says so on stderr
// ("kvr: write error: No space left on device") and returns 1 for an `exitCode` of 0; else
// returns `exitCode`.
int FinishOut(int exitCode);

}  // namespace kvr
