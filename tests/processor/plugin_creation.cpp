#include "plugin_creation.h"

#include <cstdlib>
#include <cstring>

PluginObject* createPlugin()
{
    auto* plugin = static_cast<PluginObject*>(std::malloc(sizeof(PluginObject)));
    if (plugin == nullptr)
        return nullptr;
    std::memset(static_cast<void*>(plugin), 0xA5, sizeof *plugin);
    plugin->vtblIComponent = &pluginVtblIComponent;
    plugin->vtblIAudioProcessor = &pluginVtblIAudioProcessor;
    plugin->vtblIProcessContextRequirements = &pluginVtblIProcessContextRequirements;
    plugin->refCount = 1;
    plugin->context = nullptr;
    return plugin;
}
