// A batch's settings as each rate takes them: each rate's notches placed once,
// for every file and thread that asks, and a rate that cannot take a notch
// refusing it to each of its files.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "batch/settings_by_rate.h"
#include "messages/failure.h"
#include "plugin/open_plugin.h"

namespace {

TEST(RenderSettingsByRate, EachRatesNotchesArePlacedOnceForEveryThreadThatAsks)
{
    OpenPlugin plugin(QM_VST3_MODULE, "vst3");
    PluginSettings given = baseSettings(plugin, "", 512);
    given.stages = {plugin.values({"--notch", "50"})};
    SettingsByRate settings(given);

    // Each thread asks for three rates, the last one too low for a notch at 50 Hz.
    constexpr int threads = 8;
    const double rates[] = {44100.0, 48000.0};
    std::vector<const PluginSettings*> placed[2];
    std::vector<std::string> refusals;
    std::mutex collect;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int r = 0; r < 2; ++r) {
                const PluginSettings* at = &settings.at(rates[(r + t) % 2]);
                const std::lock_guard<std::mutex> hold(collect);
                placed[(r + t) % 2].push_back(at);
            }
            try {
                settings.at(100.0);
            } catch (const Failure& failure) {
                const std::lock_guard<std::mutex> hold(collect);
                refusals.push_back(failure.what());
            }
        });
    for (std::thread& worker : workers)
        worker.join();

    for (const std::vector<const PluginSettings*>& rate : placed) {
        ASSERT_EQ(rate.size(), size_t{threads});
        EXPECT_EQ(std::set<const PluginSettings*>(rate.begin(), rate.end()).size(), 1u) << "one placement a rate";
        EXPECT_TRUE(rate.front()->stages[0][0].placed);
    }
    EXPECT_NE(placed[0].front()->stages[0][0].normalized, placed[1].front()->stages[0][0].normalized);
    EXPECT_EQ(refusals, std::vector<std::string>(threads, "--notch 50: 50 Hz is at or above half the sample rate of 100 Hz"));
    EXPECT_FALSE(settings.settings().stages[0][0].placed) << "the given settings stay as given";
}

}  // namespace
