// A plug-in state as a file: the bytes a plug-in saved, read whole, for
// --load-state.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Larger than any state a plug-in of this kind writes: a file beyond it is not
// one (a recording given by mistake, a device that never ends).
inline constexpr size_t stateFileLimit = size_t{1} << 20;

// The bytes of a state file; throws a Failure naming it when it cannot be read
// or holds more than stateFileLimit bytes.
std::vector<unsigned char> readStateFile(const std::string& path);
