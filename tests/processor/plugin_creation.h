// A processor as the factory's createInstance makes it: malloc, then pluginWire.
// Every byte that pluginWire leaves is filled with a pattern that no field
// means, so a test sees any field that an operation reads before initialize
// sets it.
#pragma once

#include "processor/plugin_object.h"

PluginObject* createPlugin();
