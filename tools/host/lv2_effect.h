// The LV2 format behind the effect interface: a bundle NAME.lv2 opened through
// lilv as lv2_module.h opens it, the one plug-in it describes as the effect, and
// each instance an Lv2PluginInstance (lv2_instance.h).
//
// The parameters are the control input ports, identified by their index, with
// the range, default and unit the Turtle gives; their normalised values follow
// the mapping the port declares (logarithmic where it says so, else linear),
// which lv2PlainOfPosition computes as the VST3 plug-in computes its own. A
// value set is written into the port, as a float, for the next run, which takes
// it at the block's start: LV2 control ports carry no offsets. Hosts keep the
// control values themselves, so a plug-in without the state extension has no
// state to save.
#pragma once

#include "host/effect.h"

std::unique_ptr<Effect> openLv2Effect(const std::string& path, std::string& error);
