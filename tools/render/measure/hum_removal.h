// --hum auto: the chain that takes a file's hum out, found in the file itself
// before it is filtered.
#pragma once

#include <string>

#include "plugin/chain.h"

// settings (one stage of values, findHum set) as the file at input takes them:
// its hum found (hum_finder.h), and a stage for each harmonic worth a notch
// (up to settings.findHum above the fundamental), in order, each a notch over the values of settings' stage (with Q 10 where they
// give no Q and no state is loaded), placed at the file's rate. Throws a
// Failure naming input when it is a stream (which gives its content once),
// cannot be read, or holds no hum.
PluginSettings humRemovalFor(const PluginSettings& settings, const std::string& input);
