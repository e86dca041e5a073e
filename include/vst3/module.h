// The module's exports: what a host looks up by name after loading the file.
// Declared with C linkage, as hosts look them up; each definition carries the
// module's export mark (quillmere/export.h).
#pragma once

#include "vst3/factory.h"

// [any thread, any state]
// All builds. Returns the static factory; takes no reference, never fails, and
// works whether or not the entry function has run.
extern "C" IPluginFactory* GetPluginFactory(void);

#if defined(__linux__)
// [any thread, loaded]
// Once per load, never concurrently with ModuleExit.
extern "C" bool ModuleEntry(void* sharedLibraryHandle);
// [any thread, entered]
// Once per ModuleEntry.
extern "C" bool ModuleExit(void);
#elif defined(__APPLE__)
// [any thread, loaded]
// With the bundle reference, once per load.
extern "C" bool bundleEntry(void* bundleRef);
// [any thread, entered]
// Once per bundleEntry, before the bundle is unloaded.
extern "C" bool bundleExit(void);
#endif
// Windows: DllMain, under the system loader (entry_windows.cpp).
