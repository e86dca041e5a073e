// The module's exports: what a host looks up by name after loading the file.
// Declared with C linkage, as hosts look them up; each definition carries the
// module's export mark (quillmere/export.h).
#pragma once

#include "vst3/factory.h"

// All builds. Returns the static factory; takes no reference, never fails, and
// works whether or not the entry function has run.
extern "C" IPluginFactory* GetPluginFactory(void);

#if defined(__linux__)
// Linux hosts call ModuleEntry once per load (any thread, never concurrently with
// ModuleExit) and ModuleExit once per ModuleEntry.
extern "C" bool ModuleEntry(void* sharedLibraryHandle);
extern "C" bool ModuleExit(void);
#elif defined(__APPLE__)
// macOS hosts call bundleEntry with the bundle reference and bundleExit before
// unloading.
extern "C" bool bundleEntry(void* bundleRef);
extern "C" bool bundleExit(void);
#endif
// Windows: DllMain, under the system loader.
