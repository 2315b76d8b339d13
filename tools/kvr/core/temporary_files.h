// The temporary files of a run: where an output's bytes go before the output gets its name. They
// are all known in one place, so that a run that ends early, stopped by a signal or by exit()
// deep inside a library, removes every one of them. Creating, renaming and removing one are done
// under one lock, which the final clean-up takes for good: after it no temporary file appears and
// none is moved into place.
#pragma once

#include <sys/types.h>

#include <string>

namespace kvr {

// Creates the temporary file `path` (it must not exist) for writing, with `mode` less the umask,
// and registers it. Returns the descriptor, or -1 with errno set; throws std::bad_alloc before
// anything is created when the name cannot be registered.
int CreateTemporaryFile(const std::string& path, mode_t mode);

// rename(2) of the temporary file `path` to `destination`; on success it is no longer a temporary
// file. Returns 0 or the errno.
int RenameTemporaryFile(const std::string& path, const std::string& destination);

// link(2) of the temporary file `path` to `destination`, which must not exist; the temporary name
// stays registered until it is removed. Returns 0 or the errno.
int LinkTemporaryFile(const std::string& path, const std::string& destination);

// Removes the temporary file `path` and forgets it.
void RemoveTemporaryFile(const std::string& path);

// Removes every temporary file of the run and keeps the lock: for a process about to end. Runs
// at exit too. Never throws.
void RemoveAllTemporaryFilesForGood();

}  // namespace kvr
