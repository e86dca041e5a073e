// The module's one plug-in as the factory describes it, and the factory that
// makes its instances. Both are constant: any thread may read them at any time.
#pragma once

#include "clap/entry.h"

extern const clap_plugin_descriptor_t clapDescriptor;
extern const clap_plugin_factory_t clapFactory;
