// Loads the built plug-in module the way a host does: dlopen and dlsym on Linux
// and macOS, LoadLibrary and GetProcAddress on Windows (where loading runs the
// module's entry and unloading its exit).
#pragma once

#include "vst3/factory.h"

struct LoadedModule {
    void* handle = nullptr;
    IPluginFactory* (*getPluginFactory)() = nullptr;
    // Linux: ModuleEntry and ModuleExit; macOS: bundleEntry and bundleExit; null on
    // Windows.
    bool (*entry)(void*) = nullptr;
    bool (*exit)() = nullptr;
};

// The module file of the build under test, as configured by CMake; or, when the
// environment names a bundle in QM_TEST_BUNDLE, the same file in that bundle
// (Contents/<architecture>/<file>), to test a bundle assembled elsewhere.
const char* builtModulePath();

// Loads the file at path; false (with a message on stderr) when it cannot.
bool loadModule(const char* path, LoadedModule& module);
void unloadModule(LoadedModule& module);
// A symbol the module exports, or null.
void* moduleSymbol(const LoadedModule& module, const char* name);
