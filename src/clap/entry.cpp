// The way into the module: the exported clap_entry. The module needs nothing
// set up, so init only counts: a wrapper and a host may both load the module
// and call init, and each deinit undoes one of them. The host never runs init
// or deinit at the same time as any other call into the module, so the count
// is a plain integer.
#include <string.h>

#include "clap/entry.h"
#include "clap/plugin_factory.h"
#include "quillmere/export.h"

static int32_t inits = 0;

// [any thread, loaded]
// Always true. The path is not needed: the module reads no files.
static bool entryInit(const char*)
{
    ++inits;
    return true;
}

// [any thread, initialised]
// A deinit without an init to match changes nothing.
static void entryDeinit()
{
    if (inits > 0)
        --inits;
}

// [any thread, initialised]
// Before the first init and after the last deinit the module offers nothing.
static const void* entryGetFactory(const char* id)
{
    if (inits == 0 || id == nullptr || strcmp(id, CLAP_PLUGIN_FACTORY_ID) != 0)
        return nullptr;
    return &clapFactory;
}

QM_EXPORT const clap_plugin_entry_t clap_entry = {
    .clap_version = CLAP_VERSION,
    .init = entryInit,
    .deinit = entryDeinit,
    .get_factory = entryGetFactory,
};
