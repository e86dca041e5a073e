// The VST3 format behind the effect interface: a bundle NAME.vst3 (or its module
// file) opened as plugin_module.h opens it, its first "Audio Module Class" of
// sub-category "Fx" as the effect, and each instance a PluginInstance with a
// host context of its own, taken through the lifecycle in plugin_instance.h.
//
// The parameters and their conversions and texts are the controller's; a value
// set goes to the controller and, as a point in the processor's parameter
// changes, to the next process call at its offset; the state is the
// processor's, restored into the processor and then the controller.
#pragma once

#include "host/effect.h"

std::unique_ptr<Effect> openVst3Effect(const std::string& path, std::string& error);
