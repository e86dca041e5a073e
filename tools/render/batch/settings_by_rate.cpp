/*
 * Gives all callers for a rate one shared result: whoever inserts the map entry computes it
 * outside the lock, and the others block on its future.
 */
#include "batch/settings_by_rate.h"

#include <exception>

#include "measure/settings_at_rate.h"

const PluginSettings& SettingsByRate::at(double sampleRate)
{
    std::promise<PluginSettings> placing;
    std::shared_future<PluginSettings> settings;
    bool first = false;
    {
        const std::lock_guard<std::mutex> hold(lock);
        const auto [entry, made] = placed.try_emplace(sampleRate);
        if (made)
            entry->second = placing.get_future().share();
        settings = entry->second;
        first = made;
    }
    if (first) {
        try {
            placing.set_value(settingsAt(given, sampleRate));
        } catch (...) {
            placing.set_exception(std::current_exception());
        }
    }
    // The map's copy of the future keeps the result alive, so the reference stays valid as long as
    // this object.
    return settings.get();
}
