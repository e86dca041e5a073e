#include "plugin/open_plugin.h"

#include <cstdio>

#include "messages/failure.h"
#include "plugin/plugin_places.h"
#include "plugin/settings_text.h"
#include "plugin/state_file.h"

OpenPlugin::OpenPlugin(const std::string& given, const std::string& format)
{
    path = given.empty() ? defaultPlugin(format) : given;
    if (path.empty())
        throw Failure(pluginFileName(format), "not found in any of its places; give --plugin PATH");
    std::string error;
    opened = openEffect(path, error);
    if (opened == nullptr)
        throw Failure(path, error);
    prober = opened->instantiate(error);
    if (prober == nullptr)
        throw Failure(path, error);
}

std::string OpenPlugin::aboutLine() const
{
    const EffectAbout& about = opened->about();
    std::string line = about.name.empty() ? "a plug-in without a name" : about.name;
    if (!about.version.empty())
        line += " " + about.version;
    if (!about.vendor.empty())
        line += " by " + about.vendor;
    return line + " (" + opened->format() + ", " + path + ")";
}

std::vector<Assignment> OpenPlugin::values(const SettingOption& option) const
{
    return parseAssignments(*prober, option);
}

PluginSettings baseSettings(OpenPlugin& plugin, const std::string& loadState, int32_t blockSize)
{
    PluginSettings settings;
    settings.effect = &plugin.effect();
    settings.blockSize = blockSize;
    if (!loadState.empty()) {
        settings.state = readStateFile(loadState);
        settings.hasState = true;
        const std::string mismatch = restoreState(plugin.probe(), loadState, settings.state);
        if (!mismatch.empty())
            std::fprintf(stderr, "quillmere-render: %s\n", mismatch.c_str());
    }
    return settings;
}

std::vector<std::vector<Assignment>> stagesOf(const OpenPlugin& plugin, const std::vector<std::string>& stages)
{
    std::vector<std::vector<Assignment>> own;
    for (const std::string& stage : stages)
        own.push_back(plugin.values({"--stage", stage}));
    if (own.empty())
        own.emplace_back();
    return own;
}
