// Where the module lives, for the Windows build: the DLL lies in
// <bundle>\Contents\x86_64-win\, its resources in <bundle>\Contents\Resources.
// Plain C library calls only, so the logic is tested on every platform.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "module/module_state.h"

bool windowsDirsFromPath(char* path)
{
    char* cut = strrchr(path, '\\');
    if (cut == nullptr)
        return false;
    *cut = '\0';  // the module file's directory
    size_t length = strlen(path);
    bindir = static_cast<char*>(malloc(length + 1));
    if (bindir == nullptr)
        return false;
    memcpy(bindir, path, length + 1);

    cut = strrchr(path, '\\');
    if (cut != nullptr)
        *cut = '\0';  // the bundle's Contents directory
    // "\Resources" is ten characters; one more for the terminator.
    datadir = static_cast<char*>(malloc(strlen(path) + 11));
    if (datadir == nullptr) {
        free(bindir);
        bindir = nullptr;
        return false;
    }
    sprintf(datadir, "%s%s", path, "\\Resources");
    return true;
}
