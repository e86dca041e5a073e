// The temporary files of outputs that have a name, and what dead runs leave.
// An output is made in a temporary file beside it (output_file.h); where the
// file system offers one, that file has no name until it is complete, and a
// run that dies leaves nothing of it. Where it has a name (the file system
// offers no unnamed file, a plotting program writes it by name, or it is on
// its way into place), the name is ".NAME.quillmere-render.XXXXXX", and the run
// that made it holds a lock on it (flock) for as long as it lives. The system
// lets go of a lock when its process ends, however it ends (SIGKILL too), so a
// later run tells a dead run's leftover (it gets the lock) from a live run's
// file (it does not), and removes only the former.
#pragma once

#include <string>

// A fresh temporary name beside path, for the file that replaces it.
std::string temporaryNameFor(const std::string& path);

// Creates and locks a file under a temporary name beside path, readable and
// writable by its owner alone; sets name. Returns its descriptor, or -1 with
// errno set.
int createNamedTemporary(const std::string& path, std::string& name);

// Takes the lock on a file this run made without a name, which it keeps when
// it is given one.
void lockAsOwn(int fd);

// Removes from dir the leftovers of dead runs: files named as above, regular,
// this user's own, on which no run holds the lock. Only those: a live run's
// file, anyone else's, and any other name stay. Once per directory in a run.
void removeDeadLeftovers(const std::string& dir);
