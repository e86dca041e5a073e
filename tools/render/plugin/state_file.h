// A plug-in state as a file: the bytes a plug-in saved, read whole, for
// --load-state.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/effect.h"

// Larger than any state a plug-in of this kind writes: a file beyond it is not
// one (a recording given by mistake, a device that never ends).
inline constexpr size_t stateFileLimit = size_t{1} << 20;

// The bytes of a state file; throws a Failure naming it when it cannot be read
// or holds more than stateFileLimit bytes.
std::vector<unsigned char> readStateFile(const std::string& path);

// Restores state, read from the file at path, into instance. Throws a Failure
// naming path, with the state's size, when the plug-in refuses it. Returns one
// line to tell the user when the plug-in took it but does not hold it as stored
// (it saves another state back: a value clamped to its range, say), naming the
// values it holds; empty when it holds the state as stored.
std::string restoreState(EffectInstance& instance, const std::string& path, const std::vector<unsigned char>& state);
