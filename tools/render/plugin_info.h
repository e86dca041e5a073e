// What the tool tells of itself and of the plug-in: --version, and `params`,
// each parameter as the plug-in reports it, so that --set and --stage can name
// it by title or by ID.
#pragma once

#include <cstdio>
#include <string>

#include "options.h"

// "quillmere-render 1.3.0.1", then the plug-in's name, version and vendor: the
// one at plugin, or when plugin is empty the first in format's default places
// (or a line saying there is none). Returns 0; throws a Failure naming a
// plug-in that cannot be opened.
int printVersion(const PluginOptions& plugin, std::FILE* out);

// The plug-in, then a table of its parameters: ID (decimal and hex), title,
// unit, range, default and steps. Returns 0; throws a Failure naming the
// plug-in when it cannot be opened.
int listParameters(const ParamsCommand& command, std::FILE* out);
