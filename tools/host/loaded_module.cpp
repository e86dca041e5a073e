/*
 * One of two implementations of the same three functions is compiled, chosen by QM_WINDOWS.
 * Loading stores the handle and then looks up the entry points through it, so the handle must be
 * set first. A symbol the module lacks leaves a null pointer while the load still succeeds, so
 * callers check a pointer before calling it. The pointers are valid only until unloadModule.
 */
#include "host/loaded_module.h"

#if QM_WINDOWS
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#if QM_WINDOWS

bool loadModule(const char* path, LoadedModule& module)
{
    char full[MAX_PATH * 4];
    // The full path ties a bare file name to the current directory, where LoadLibrary would
    // otherwise search for it.
    if (GetFullPathNameA(path, sizeof full, full, nullptr) == 0) {
        module.error = "cannot resolve the path";
        return false;
    }
    HMODULE handle = LoadLibraryA(full);
    if (handle == nullptr) {
        module.error = "LoadLibrary failed with error " + std::to_string(GetLastError());
        return false;
    }
    module.handle = handle;
    module.getPluginFactory =
        reinterpret_cast<IPluginFactory* (*)()>(moduleSymbol(module, "GetPluginFactory"));
    return true;
}

void unloadModule(LoadedModule& module)
{
    if (module.handle != nullptr)
        FreeLibrary(static_cast<HMODULE>(module.handle));
    // Resetting the record clears the function pointers into the unloaded code and makes a second
    // unload do nothing; it also empties error.
    module = {};
}

void* moduleSymbol(const LoadedModule& module, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module.handle), name));
}

#else

bool loadModule(const char* path, LoadedModule& module)
{
    // A path without a directory names a file in the current directory, as a
    // user means it; dlopen would look for it on the library search path.
    const std::string file = std::string(path).find('/') == std::string::npos ? std::string("./") + path : path;
    // RTLD_NOW makes an unresolved function fail here and not at its first call, and RTLD_LOCAL
    // keeps the module's symbols from resolving those of libraries loaded later.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        module.error = dlerror();
        return false;
    }
    module.handle = handle;
    module.getPluginFactory =
        reinterpret_cast<IPluginFactory* (*)()>(moduleSymbol(module, "GetPluginFactory"));
#if defined(__APPLE__)
    module.entry = reinterpret_cast<bool (*)(void*)>(moduleSymbol(module, "bundleEntry"));
    module.exit = reinterpret_cast<bool (*)()>(moduleSymbol(module, "bundleExit"));
#else
    module.entry = reinterpret_cast<bool (*)(void*)>(moduleSymbol(module, "ModuleEntry"));
    module.exit = reinterpret_cast<bool (*)()>(moduleSymbol(module, "ModuleExit"));
#endif
    return true;
}

void unloadModule(LoadedModule& module)
{
    if (module.handle != nullptr)
        dlclose(module.handle);
    module = {};
}

void* moduleSymbol(const LoadedModule& module, const char* name) { return dlsym(module.handle, name); }

#endif
