// A CLAP module as a host opens it: the file loaded, its clap_entry found and
// initialised, its plug-in factory taken; the plug-ins it lists looked up by
// feature.
#pragma once

#include <string>

#include "clap/entry.h"
#include "host/loaded_module.h"

struct ClapModule {
    LoadedModule file;
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;
    bool initialised = false;  // init said yes: the deinit is owed
};

// The file the system loader opens for a .clap: the path itself on Linux and
// Windows, the bundle's Contents/MacOS/NAME on macOS.
std::string clapModuleFile(const std::string& path);

// Opens path, a .clap file or bundle. On failure, error holds the reason and
// nothing stays loaded or initialised.
bool clapModuleOpen(ClapModule& module, const std::string& path, std::string& error);
// Runs deinit when init ran, and unloads the file.
void clapModuleClose(ClapModule& module);

// The id of the first plug-in whose descriptor lists feature (such as
// "audio-effect"); empty when there is none.
std::string clapModuleFindPlugin(const ClapModule& module, const char* feature);
