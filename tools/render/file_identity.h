// Which names mean the same file, so that no output replaces a file the same run
// reads or another of its outputs.
#pragma once

#include <string>
#include <vector>

// The path with symbolic links and dots resolved as far as it exists, to
// compare destinations by (an output need not exist yet).
std::string canonicalPath(const std::string& path);
// Whether output names a file that exists and is one of inputs (by any name:
// links, dots, another directory's view of it).
bool replacesAny(const std::string& output, const std::vector<std::string>& inputs);

// The one line for an output that would replace an input.
inline constexpr const char* replacesInput = "is an input, and would be lost; write the output elsewhere";
