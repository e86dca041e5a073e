#include "support/loaded_module.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#if QM_WINDOWS
#include <windows.h>
#else
#include <dlfcn.h>
#endif

const char* builtModulePath()
{
    static const std::string path = [] {
        const char* bundle = std::getenv("QM_TEST_BUNDLE");
        return bundle != nullptr && *bundle != '\0' ? std::string(bundle) + "/" QM_MODULE_IN_BUNDLE
                                                     : std::string(QM_MODULE_PATH);
    }();
    return path.c_str();
}

#if QM_WINDOWS

bool loadModule(const char* path, LoadedModule& module)
{
    char full[MAX_PATH * 4];
    if (GetFullPathNameA(path, sizeof full, full, nullptr) == 0)
        return false;
    HMODULE handle = LoadLibraryA(full);
    if (handle == nullptr) {
        std::fprintf(stderr, "LoadLibrary(%s) failed: %lu\n", full, GetLastError());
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
    module = {};
}

void* moduleSymbol(const LoadedModule& module, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module.handle), name));
}

#else

bool loadModule(const char* path, LoadedModule& module)
{
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "dlopen(%s) failed: %s\n", path, dlerror());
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
