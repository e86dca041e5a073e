// Entry and exit of the Windows build: all of it happens in DllMain, under the
// system loader, which serialises the calls.
#include <stdlib.h>
#include <windows.h>

#include "module/module_state.h"

static BOOL processAttach()
{
    if (refs != 0) {
        refs += 1;
        return TRUE;
    }
    // The address of one of our own variables names this DLL; the flags find its
    // handle without adding a reference to it.
    HMODULE self = nullptr;
    DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (!GetModuleHandleExA(flags, reinterpret_cast<LPCSTR>(&bindir), &self))
        return FALSE;

    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(self, path, MAX_PATH);
    if (length == 0)
        return FALSE;
    bool found;
    if (length < MAX_PATH) {
        found = windowsDirsFromPath(path);
    } else {
        // The path did not fit and came back cut short: read it again into a
        // buffer as large as the longest path Windows allows.
        constexpr DWORD longest = 32768;
        char* longPath = static_cast<char*>(malloc(longest));
        if (longPath == nullptr)
            return FALSE;
        length = GetModuleFileNameA(self, longPath, longest);
        found = length != 0 && length < longest && windowsDirsFromPath(longPath);
        free(longPath);
    }
    if (!found)
        return FALSE;
    refs = 1;
    return TRUE;
}

static void processDetach()
{
    refs -= 1;
    if (refs != 0)
        return;
    free(bindir);
    free(datadir);
    bindir = nullptr;
    datadir = nullptr;
}

// [any thread, under the system loader]
// Process attach and detach only; the loader runs one at a time.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        return processAttach();
    case DLL_PROCESS_DETACH:
        processDetach();
        return TRUE;
    default:  // thread attach and detach
        return TRUE;
    }
}
