// The real-time probe: what a plug-in calls in the C library while the host is
// inside its audio call. The test program defines every C library function a
// module imports (interposed.cpp), so the module's calls pass through it; a
// call made on a thread that is inside the probe's window is counted, with the
// address it was called from. A driver opens the window around the format's
// audio call and nothing else (ProbeWindow), so what is counted is what the
// plug-in does on the audio thread, the host's own callbacks included, which
// must be as careful.
//
// Linux only (the loader binds a module's imports to the program's
// definitions), natively and under qemu; not in sanitizer or coverage builds
// (tests/realtime/CMakeLists.txt says why).
#pragma once

#include <string>
#include <vector>

#include "realtime/probe_calls.h"

// The window as a scope: calls of the constructing thread are counted until
// the end of it (probeEnter and probeLeave in probe_calls.h).
struct ProbeWindow {
    ProbeWindow() { probeEnter(); }
    ~ProbeWindow() { probeLeave(); }
    ProbeWindow(const ProbeWindow&) = delete;
    ProbeWindow& operator=(const ProbeWindow&) = delete;
};

// One function called inside the window: how often, and from where the first
// call came ("quillmere.so+0x1f2c", the file and the offset in it).
struct ProbeFinding {
    std::string function;
    long calls;
    std::string firstCaller;
    std::string callerFile;  // the full path of the file the first call came from
};

// The calls counted since the last probeForget, each function once. The audio
// thread may call only the functions of the allow list (probe.cpp), which
// touch no memory but what they are given and take bounded time;
// probeForbiddenCalls leaves them out.
std::vector<ProbeFinding> probeAllCalls();
std::vector<ProbeFinding> probeForbiddenCalls();

// "malloc 3 times, first from quillmere.so+0x1f2c; memset 1 time, ...".
std::string describe(const std::vector<ProbeFinding>& findings);

// The functions a module imports, as `nm -D --undefined-only` listed them at
// build time into file (module_imports.cmake), without their versions; false
// when the file cannot be read. And those of them the probe does not
// interpose.
bool moduleImports(const std::string& file, std::vector<std::string>& names);
std::vector<std::string> notInterposed(const std::vector<std::string>& imports);
