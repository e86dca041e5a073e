// The module's exports: what a host looks up by name after loading the file.
#pragma once

#include "vst3/factory.h"

// All builds. Returns the static factory; takes no reference, never fails, and
// works whether or not the entry function has run.
QM_EXPORT IPluginFactory* GetPluginFactory(void);

#if defined(__linux__)
// Linux hosts call ModuleEntry once per load (any thread, never concurrently with
// ModuleExit) and ModuleExit once per ModuleEntry.
QM_EXPORT bool ModuleEntry(void* sharedLibraryHandle);
QM_EXPORT bool ModuleExit(void);
#elif defined(__APPLE__)
// macOS hosts call bundleEntry with the bundle reference and bundleExit before
// unloading.
QM_EXPORT bool bundleEntry(void* bundleRef);
QM_EXPORT bool bundleExit(void);
#endif
// Windows: DllMain, under the system loader.
