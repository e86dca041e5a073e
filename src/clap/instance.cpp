// The instance's own slots: its lifecycle from init to destroy, activation and
// processing, and the way to its extensions. The host calls each slot only in
// the states its tag names (clap/plugin.h); a call out of order is answered as
// a refusal where the slot has an answer, and changes nothing where it has none.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "clap/instance.h"
#include "clap/plugin_factory.h"
#include "instance/exchange.h"

// ---------------------------------------------------------------------------
// The extensions, by id. Any other id, a draft one among them, gets null.

namespace {

struct Extension {
    const char* id;
    const void* table;
};

constexpr Extension extensions[] = {
    {CLAP_EXT_PARAMS, &clapParamsTable},
    {CLAP_EXT_STATE, &clapStateTable},
    {CLAP_EXT_AUDIO_PORTS, &clapAudioPortsTable},
    {CLAP_EXT_LATENCY, &clapLatencyTable},
};

}  // namespace

// ---------------------------------------------------------------------------
// The slots, in slot order.

// [main thread, created]
// Once: the engine and both value arrays at the defaults, the exchange settled
// and the lock free. A second call changes nothing.
static bool clapInit(const clap_plugin_t* self)
{
    ClapPlugin& plugin = *clapPluginOf(self);
    if (plugin.initialised)
        return false;
    coreInit(plugin.core);
    plugin.initialised = 1;
    return true;
}

// [main thread, not active]
// The record holds nothing else to release.
static void clapDestroy(const clap_plugin_t* self)
{
    free(clapPluginOf(self));
}

// [main thread, initialised, not active]
// The filter is prepared for the rate and settled on the current values:
// values flushed or a state loaded while inactive take effect from the first
// sample, with no glide. The block sizes need nothing: the
// filter works sample by sample and allocates nothing.
static bool clapActivate(const clap_plugin_t* self, double sampleRate, uint32_t, uint32_t)
{
    ClapPlugin& plugin = *clapPluginOf(self);
    const float rate = static_cast<float>(sampleRate);
    if (!plugin.initialised || plugin.active || !(rate > 0) || !isfinite(rate))
        return false;
    coreSettleWaiting(plugin.core);
    coreActivate(plugin.core, rate);
    plugin.active = 1;
    return true;
}

// [main thread, active]
// Processing has stopped. Whatever waited in the exchange is settled, so the values the main thread sees are the last ones
// processed.
static void clapDeactivate(const clap_plugin_t* self)
{
    ClapPlugin& plugin = *clapPluginOf(self);
    if (!plugin.active)
        return;
    coreSettleWaiting(plugin.core);
    plugin.active = 0;
    plugin.processing = 0;
}

// [audio thread, active, not processing]
static bool clapStartProcessing(const clap_plugin_t* self)
{
    ClapPlugin& plugin = *clapPluginOf(self);
    if (!plugin.active || plugin.processing)
        return false;
    plugin.processing = 1;
    return true;
}

// [audio thread, processing]
// The run of process calls ends; the filter keeps its memory for the next.
static void clapStopProcessing(const clap_plugin_t* self)
{
    clapPluginOf(self)->processing = 0;
}

// [audio thread, active]
// The filter's memory emptied and its smoothing settled
// on the current values, a state that waits for the audio side among them.
static void clapReset(const clap_plugin_t* self)
{
    ClapPlugin& plugin = *clapPluginOf(self);
    if (!plugin.active)
        return;
    coreTrySettle(plugin.core);
    coreReset(plugin.core);
}

// [any thread, initialised]
// Constant tables only.
static const void* clapGetExtension(const clap_plugin_t*, const char* id)
{
    if (id == nullptr)
        return nullptr;
    for (const Extension& extension : extensions) {
        if (strcmp(id, extension.id) == 0)
            return extension.table;
    }
    return nullptr;
}

// [main thread, initialised]
// The plug-in asks for no callback, so there is nothing to do.
static void clapOnMainThread(const clap_plugin_t*) {}

constexpr clap_plugin_t clapPluginTable = {
    .desc = &clapDescriptor,
    .plugin_data = nullptr,
    .init = clapInit,
    .destroy = clapDestroy,
    .activate = clapActivate,
    .deactivate = clapDeactivate,
    .start_processing = clapStartProcessing,
    .stop_processing = clapStopProcessing,
    .reset = clapReset,
    .process = clapProcess,
    .get_extension = clapGetExtension,
    .on_main_thread = clapOnMainThread,
};

// Zeroed, so that a host that calls before init finds an uninitialised,
// inactive instance rather than what the heap left there.
const clap_plugin_t* clapPluginCreate(const clap_host_t* host)
{
    auto* plugin = static_cast<ClapPlugin*>(malloc(sizeof(ClapPlugin)));
    if (plugin == nullptr)
        return nullptr;
    memset(plugin, 0, sizeof *plugin);
    plugin->plugin = clapPluginTable;
    plugin->host = host;
    return &plugin->plugin;
}
