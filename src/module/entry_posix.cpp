// Entry and exit of the Linux and macOS builds: the same steps under the names
// each platform's hosts look up.
#include <dlfcn.h>

#include "module/module_state.h"
#include "quillmere/export.h"
#include "vst3/module.h"

static bool posixEntry()
{
    if (refs != 0) {
        refs += 1;  // a repeated entry keeps the directories of the first
        return true;
    }
    // vstExit certainly lies inside this module file, whoever loaded it.
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&vstExit), &info) == 0 || info.dli_fname == nullptr)
        return false;
    return posixEnterWithFile(info.dli_fname);
}

#if defined(__APPLE__)
QM_EXPORT bool bundleEntry(void*) { return posixEntry(); }
QM_EXPORT bool bundleExit(void) { return vstExit(); }
#else
QM_EXPORT bool ModuleEntry(void*) { return posixEntry(); }
QM_EXPORT bool ModuleExit(void) { return vstExit(); }
#endif
