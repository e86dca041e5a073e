/*
 * Fills raw memory with 0xA5 before wiring it, since the reverse order would wipe the wired
 * fields.
 */
#include "plugin_creation.h"

#include <cstdlib>
#include <cstring>

PluginObject* createPlugin()
{
    auto* plugin = static_cast<PluginObject*>(std::malloc(sizeof(PluginObject)));
    if (plugin == nullptr)
        return nullptr;
    std::memset(static_cast<void*>(plugin), 0xA5, sizeof *plugin);
    pluginWire(*plugin);
    return plugin;
}
