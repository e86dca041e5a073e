// The module's one static factory object.
#pragma once

#include "vst3/factory.h"

extern IPluginFactory3 factory;

// [any thread, any state]
// createInstance: makes a processor or a controller (instance.cpp).
tresult factoryCreateInstance(IPluginFactory3* self, FIDString cid, FIDString iid, void** obj);
