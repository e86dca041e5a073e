// `params`: each parameter as the plug-in reports it, so that --set and --stage
// can name it by title or by ID.
#pragma once

#include <cstdio>
#include <string>

#include "commands/options.h"

// The plug-in, then a table of its parameters: ID (decimal and hex), title,
// unit, range, default and steps. Returns 0; throws a Failure naming the
// plug-in when it cannot be opened.
int listParameters(const ParamsCommand& command, std::FILE* out);
