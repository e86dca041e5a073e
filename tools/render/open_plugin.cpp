#include "open_plugin.h"

#include <algorithm>
#include <cstdio>

#include "failure.h"
#include "plugin_places.h"
#include "state_file.h"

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

std::vector<Assignment> OpenPlugin::values(const SettingOption& option) const
{
    return parseAssignments(*prober, option);
}

PluginSettings baseSettings(OpenPlugin& plugin, const PluginOptions& options)
{
    PluginSettings settings;
    // A plain pointer: plugin must outlive these settings and their copies.
    settings.effect = &plugin.effect();
    settings.blockSize = options.blockSize;
    if (!options.loadState.empty()) {
        settings.state = readStateFile(options.loadState);
        settings.hasState = true;
        // A mismatch returned as text is just a warning on stderr, and the run goes on with the
        // state.
        const std::string mismatch = restoreState(plugin.probe(), options.loadState, settings.state);
        if (!mismatch.empty())
            std::fprintf(stderr, "quillmere-render: %s\n", mismatch.c_str());
    }
    return settings;
}

std::vector<Assignment> overlaid(std::vector<Assignment> values, const std::vector<Assignment>& over)
{
    for (const Assignment& a : over) {
        // With values 1=0.2, 2=0.5 and over 2=0.7, 3=0.1 the result is 1=0.2, 2=0.7, 3=0.1; should
        // over repeat an id, its last value stands.
        auto same = std::find_if(values.begin(), values.end(), [&](const Assignment& v) { return v.id == a.id; });
        if (same != values.end())
            *same = a;
        else
            values.push_back(a);
    }
    return values;
}

bool names(const std::vector<Assignment>& values, uint32_t id)
{
    return std::any_of(values.begin(), values.end(), [&](const Assignment& v) { return v.id == id; });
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

std::vector<std::vector<Assignment>> stagesOver(const std::vector<Assignment>& values,
                                                const std::vector<std::vector<Assignment>>& stages)
{
    std::vector<std::vector<Assignment>> series;
    for (const std::vector<Assignment>& own : stages)
        series.push_back(overlaid(values, own));
    return series;
}
