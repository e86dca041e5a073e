// The plug-in as a command opens it, once for the whole run: the effect at
// --plugin (or in the default places), a probe instance that answers for the
// parameters and their conversions and is tried with a loaded state, and the
// settings every instance of the run starts from.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/effect.h"
#include "plugin/settings.h"

class OpenPlugin {
public:
    // Opens the plug-in at given, or when given is empty the first one in the
    // default places of format (plugin_places.h); throws a Failure naming it
    // when it cannot be opened or makes no instance.
    OpenPlugin(const std::string& given, const std::string& format);

    Effect& effect() const { return *opened; }
    // Where it was opened from: --plugin, or the default place found.
    const std::string& place() const { return path; }
    // "Lumivarden notch filter example 1.3.0.1 by Corvanel (VST3, PATH)": what
    // the plug-in says of itself, and where it was opened from.
    std::string aboutLine() const;
    // The instance that parses settings; never processes.
    EffectInstance& probe() const { return *prober; }
    const std::vector<EffectParameter>& parameters() const { return prober->parameters(); }
    // A --set, --stage or --notch option as values (a Failure when it is bad).
    std::vector<Assignment> values(const SettingOption& option) const;

private:
    std::string path;
    std::unique_ptr<Effect> opened;
    std::unique_ptr<EffectInstance> prober;  // made by opened, and gone before it
};

// The settings every instance starts from: the state of the file at loadState
// when it is not empty (tried on the probe, a Failure naming the state file
// when the plug-in refuses it) and the block size; the stages and automation
// are the caller's.
PluginSettings baseSettings(OpenPlugin& plugin, const std::string& loadState, int32_t blockSize);

// The values of each --stage, in order; one stage of no values when there is
// no --stage.
std::vector<std::vector<Assignment>> stagesOf(const OpenPlugin& plugin, const std::vector<std::string>& stages);
