// The audio side of the parameter exchange: host automation in, restored state
// in, and the processor's values out to the state side.
#pragma once

#include "processor/plugin_object.h"

// Audio thread, twice per process call: before (true) ahead of the block, then
// (false) after it. Tries syncLock once and never waits for it: with the lock it
// reconciles with the state side and applies changes to the engine; without it
// the changes wait in paramValues for the next intake that gets the lock.
void processParams(PluginObject& plugin, const ProcessData& data, bool before);

// With the core's syncLock held, by the intake or by any caller that took it
// while process does not run: the audio side settles up with the state side
// (the three cases at the top of param_intake.cpp), so that the engine runs
// with what the exchange holds.
void pluginReconcile(PluginObject& plugin);
