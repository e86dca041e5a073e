// Filtering files, the command without a name: the settings from --set, --stage
// and --automate, --save-state, and the batch of files with their outputs.
#pragma once

#include "commands/options.h"

// Returns the exit status: 0 when every file was filtered, 1 when one failed
// (the others still ran). Throws a Failure, for exit status 2, when nothing can
// be done for the command line, the plug-in or a state file.
int filterFiles(const FilterOptions& options);
