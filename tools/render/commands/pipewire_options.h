// The `pipewire` command's options and help, as CLI11 reads them.
#pragma once

#include <string>

#include "commands/pipewire_command.h"

namespace CLI {
class App;
}

// Adds the `pipewire` subcommand to app, filling options. pluginHelp tells
// where the plug-in is looked for without --plugin.
CLI::App* addPipewire(CLI::App& app, PipewireOptions& options, const std::string& found);
