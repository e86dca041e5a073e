// The C library functions the real-time probe interposes, by name. Every
// function a plug-in module imports must be here (realtime_test.cpp checks each
// module's imports against this table), so that no call of the module's goes
// round the probe. A few that the modules do not import today stand beside
// them (more of the heap, a lock, a wait), so that a fault that brings one in
// is named for what it is rather than as a missing row.
//
// Deliberately free of the C library's headers: interposed.cpp, which defines
// these functions, must not see their C++ declarations.
#pragma once

inline constexpr const char* probeCallNames[] = {
    // The heap.
    "malloc", "calloc", "realloc", "free", "aligned_alloc", "posix_memalign", "strdup",
    // The file system, the loader, the scheduler, and the processor's features
    // (which the compiler's runtime asks for as a module loads, on aarch64).
    "realpath", "dladdr", "sched_yield", "nanosleep", "__getauxval",
    // Locks.
    "pthread_mutex_lock", "pthread_mutex_unlock",
    // Formatting, memory, strings and maths.
    "vsnprintf", "vsprintf", "memcpy", "memset", "memcmp", "strcmp", "strlen", "strrchr", "exp", "log",
};
inline constexpr int probeCallCount = sizeof probeCallNames / sizeof probeCallNames[0];

// The row of a function, found while compiling: a name that has no row does
// not compile.
consteval int probeCall(const char* name)
{
    for (int row = 0; row < probeCallCount; ++row) {
        int i = 0;
        while (name[i] != '\0' && name[i] == probeCallNames[row][i])
            ++i;
        if (name[i] == probeCallNames[row][i])
            return row;
    }
    throw "no row for this function in probeCallNames";
}

// Kept by interposed.cpp: the window, entered and left by a thread for itself
// (between the two, that thread's calls are counted), and the counts by row,
// forgotten all at once.
void probeEnter();
void probeLeave();
void probeForget();
// How often a window was entered since probeForget.
long probeWindows();
long probeCallsOf(int row);
const void* probeFirstCallerOf(int row);

// Kept by probe.cpp: the next definition of the row's function after the test
// program's own, that is the C library's, looked up on first use.
void* probeNext(int row);
