// The outputs' side of signals: SIGINT, SIGTERM and SIGHUP remove every
// temporary output not yet committed before the program ends as the signal
// would have ended it, and the files the tool creates get the mode the user's
// umask gives them.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <mutex>
#include <string>

// Once at start, before any other thread: the three signals are then taken by a
// thread of their own, which removes what is pending; a closed pipe or a
// file-size limit shows as a failed write instead of ending the program. Also
// records the umask.
void guardOutputsAgainstSignals();
// The signal mask and dispositions a child program should start with.
void resetSignalsForChild(posix_spawnattr_t& attributes);

// The temporary files not yet committed. While a caller holds the lock, the
// signal thread removes nothing, so a file is made and registered, or renamed
// and let go, as one step; once it has taken a signal, the lock is never given
// back, so nothing is created or committed after.
std::unique_lock<std::mutex> holdPendingFiles();
// With the lock held: path is now to be removed on a signal, or no longer.
void addPendingFile(const std::string& path);
void dropPendingFile(const std::string& path);

// The mode of a file the tool creates: 0666 less the umask at start.
mode_t newFileMode();
