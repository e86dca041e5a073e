// The settings of a batch as each sample rate takes them: every notch placed
// once for each rate among the batch's files, however many files share it and
// whichever threads filter them. Placing a notch measures real instances for a
// while (tens of milliseconds), so a batch of files at one rate pays for it
// once; the batch that owns this holds the placements for as long as it runs.
#pragma once

#include <future>
#include <map>
#include <mutex>
#include <utility>

#include "plugin/chain.h"

class SettingsByRate {
public:
    explicit SettingsByRate(PluginSettings settings) : given(std::move(settings)) {}
    SettingsByRate(const SettingsByRate&) = delete;
    SettingsByRate& operator=(const SettingsByRate&) = delete;

    // The settings as they were given, with their notches unplaced.
    const PluginSettings& settings() const { return given; }
    // The settings placed at sampleRate (settingsAt, measure/settings_at_rate.h), made
    // by the first caller for the rate while the others for it wait; callers
    // for other rates wait for none. Throws the Failure settingsAt throws, to
    // every caller for that rate.
    const PluginSettings& at(double sampleRate);

private:
    const PluginSettings given;
    std::mutex lock;  // over the map alone, never while placing
    std::map<double, std::shared_future<PluginSettings>> placed;
};
