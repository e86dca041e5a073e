// IProcessContextRequirements: what the processor needs from the host's process
// context each block. Main thread.
#include "processor/plugin_object.h"

// [main thread, initialised, not active]
// No flags: the filter needs neither tempo, nor transport, nor time.
static uint32 pluginGetProcessContextRequirements(IProcessContextRequirements*)
{
    return 0;
}

using ContextRequirementsUnknown =
    PluginUnknownSlots<IProcessContextRequirements, offsetof(PluginObject, vtblIProcessContextRequirements)>;

constexpr IProcessContextRequirementsVtbl pluginVtblIProcessContextRequirements = {
    .queryInterface = ContextRequirementsUnknown::queryInterface,
    .addRef = ContextRequirementsUnknown::addRef,
    .release = ContextRequirementsUnknown::release,
    .getProcessContextRequirements = pluginGetProcessContextRequirements,
};
