// A module file loaded the way a host loads it: dlopen and dlsym on Linux and
// macOS, LoadLibrary and GetProcAddress on Windows (where loading runs the
// module's entry and unloading its exit).
#pragma once

#include <string>

#include "vst3/factory.h"

struct LoadedModule {
    // Whether a host runs the module's entry and exit on this system (on Windows
    // the loader runs them, inside LoadLibrary and FreeLibrary).
    static constexpr bool hasEntryFunctions = !QM_WINDOWS;

    void* handle = nullptr;
    IPluginFactory* (*getPluginFactory)() = nullptr;
    // Linux: ModuleEntry and ModuleExit; macOS: bundleEntry and bundleExit; null on
    // Windows.
    bool (*entry)(void*) = nullptr;
    bool (*exit)() = nullptr;
    // The system loader's own words when the last load failed.
    std::string error;
};

// Loads the file at path; false, with the loader's reason in module.error, when
// it cannot. Runs no entry function on Linux and macOS: that is the caller's.
bool loadModule(const char* path, LoadedModule& module);
void unloadModule(LoadedModule& module);
// A symbol the module exports, or null.
void* moduleSymbol(const LoadedModule& module, const char* name);
