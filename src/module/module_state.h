// What the module knows about where it lives: worked out by the first entry,
// released by the last exit. Plain globals: hosts never run entry and exit
// concurrently (and the Windows loader serialises DllMain).
#pragma once

#include "vst3/base.h"

// Entries not yet matched by exits; 0 while the module is not entered.
extern int32 refs;
// Directory of the module file, without a trailing separator.
extern char* bindir;
// The bundle's resource directory: the parent of bindir, a separator, "Resources".
extern char* datadir;

// Sets bindir and datadir from the module file's path (which it cuts in place),
// with the platform's separator. A path with no separator names no directory and
// fails, allocating nothing. A directory with no separator left (a module file in
// the root directory) is its own parent. On failure both stay null.
bool posixDirsFromPath(char* path);
bool windowsDirsFromPath(char* path);

#if !QM_WINDOWS
// The first Linux or macOS entry, once it knows the name of the module file
// (from dladdr): makes the name canonical, then sets the directories. True with
// refs at 1, or false with nothing allocated.
bool posixEnterWithFile(const char* moduleFile);
// The shared Linux and macOS exit. False from the exit that releases the
// directories, true from every earlier one.
bool vstExit();
// Formats into a new heap string of exactly the needed size; null when the
// allocation fails. The caller frees it.
char* x_asprintf(const char* format, ...);
#endif
