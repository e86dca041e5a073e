// --version: what the tool tells of itself and of the plug-in it would load.
#pragma once

#include <cstdio>

#include "commands/options.h"

// "quillmere-render 1.3.0.1", then the plug-in's name, version and vendor: the
// one at plugin, or when plugin is empty the first in format's default places
// (or a line saying there is none). Returns 0; throws a Failure naming a
// plug-in that cannot be opened.
int printVersion(const PluginOptions& plugin, std::FILE* out);
