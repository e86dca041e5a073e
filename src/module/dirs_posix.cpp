// Where the module lives, for the Linux and macOS builds: the module file lies in
// <bundle>/Contents/<architecture>/, its resources in <bundle>/Contents/Resources.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "module/module_state.h"

char* x_asprintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int length = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length < 0)
        return nullptr;

    char* text = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
    if (text == nullptr)
        return nullptr;
    va_start(args, format);
    vsprintf(text, format, args);
    va_end(args);
    return text;
}

bool posixDirsFromPath(char* path)
{
    char* cut = strrchr(path, '/');
    if (cut == nullptr)
        return false;
    *cut = '\0';  // the module file's directory
    bindir = strdup(path);
    if (bindir == nullptr)
        return false;

    cut = strrchr(path, '/');
    if (cut != nullptr)
        *cut = '\0';  // the bundle's Contents directory
    datadir = x_asprintf("%s/Resources", path);
    if (datadir == nullptr) {
        free(bindir);
        bindir = nullptr;
        return false;
    }
    return true;
}

bool posixEnterWithFile(const char* moduleFile)
{
    // Canonical and absolute, symbolic links resolved: a bundle reached through a
    // link finds the resources beside its real location.
    char* path = realpath(moduleFile, nullptr);
    if (path == nullptr)
        return false;
    bool found = posixDirsFromPath(path);
    free(path);
    if (!found)
        return false;
    refs = 1;
    return true;
}

bool vstExit()
{
    refs -= 1;
    if (refs != 0)
        return true;
    free(bindir);
    free(datadir);
    bindir = nullptr;
    datadir = nullptr;
    return false;
}
