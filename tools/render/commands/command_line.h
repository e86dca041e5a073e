// The command line as CLI11 reads it: the options of filtering files (the
// command without a name), `response`, `test-recording` and `params`, their
// help, and the examples.
#pragma once

#include <optional>

#include "commands/options.h"

// Reads argv into line. Returns the exit status when the run ends here: 0 after
// printing the help, 2 after telling a bad command line in one line on stderr;
// nullopt when the command is to run.
std::optional<int> readCommandLine(int argc, char** argv, CommandLine& line);
