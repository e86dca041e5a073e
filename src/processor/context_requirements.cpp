// IProcessContextRequirements: what the processor needs from the host's process
// context each block. Main thread.
#include "processor/plugin_object.h"

static tresult pluginIProcessContextRequirementsQueryInterface(IProcessContextRequirements* self,
                                                               const TUID iid, void** obj)
{
    return pluginQueryInterface(pluginOf(self), iid, obj);
}

static uint32 pluginIProcessContextRequirementsAddRef(IProcessContextRequirements* self)
{
    return pluginAddRef(pluginOf(self));
}

static uint32 pluginIProcessContextRequirementsRelease(IProcessContextRequirements* self)
{
    return pluginRelease(pluginOf(self));
}

// No flags: the filter needs neither tempo, nor transport, nor time.
static uint32 pluginGetProcessContextRequirements(IProcessContextRequirements*)
{
    return 0;
}

constexpr IProcessContextRequirementsVtbl pluginVtblIProcessContextRequirements = {
    .queryInterface = pluginIProcessContextRequirementsQueryInterface,
    .addRef = pluginIProcessContextRequirementsAddRef,
    .release = pluginIProcessContextRequirementsRelease,
    .getProcessContextRequirements = pluginGetProcessContextRequirements,
};
