// The lock under load, through the built modules of the formats that have one
// (VST3 and CLAP; the LV2 plug-in keeps no state of its own). The audio thread
// runs blocks of no frames, each of which tries the lock twice, as fast as it
// can, while the state thread restores a state and saves it twice, in many
// short rounds; the two threads are pinned to two processors where the
// program may use two, so that they meet at the lock rather than take turns
// on one.
//
// Nothing else changes the values, so every save after a restore gives the
// restored state back, bit for bit. A lock that let both sides in at once
// lets the audio side's copy of the values before the restore land over the
// restored ones, or the restore's flag be cleared before the audio side has
// taken it: a save then gives the state before.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "realtime/clap_driver.h"
#include "realtime/vst3_driver.h"

namespace {

// Rounds enough for the two sides to meet at the lock many times over. A
// thread-sanitized build runs each round some ten times slower, and there a
// meeting that lets both sides in is a reported race besides, so a tenth do.
#if defined(__SANITIZE_THREAD__)
constexpr int rounds = 10000;
#else
constexpr int rounds = 100000;
#endif
constexpr int savesPerRound = 2;
constexpr int states = 8;
constexpr int batch = 100;
constexpr auto timeLimit = std::chrono::seconds(60);

// The processors this program may run on.
std::vector<int> allowedProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> processors;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set))
            processors.push_back(cpu);
    }
    return processors;
}

// The calling thread kept to processor index of those allowed, where there are
// two at least.
void pinTo(const std::vector<int>& processors, std::size_t index)
{
    if (processors.size() < 2)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processors[index], &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

// States of distinct values, as the plug-in saves them after a block that set
// them.
std::vector<std::vector<unsigned char>> distinctStates(RealtimePlugin& plugin)
{
    std::vector<float> buffer(16);
    std::vector<std::vector<unsigned char>> made;
    for (int i = 0; i < states; ++i) {
        const std::vector<ParamPoint> points = {{0, 0, 0.1 + 0.1 * i}, {1, 0, 0.9 - 0.1 * i}};
        plugin.process({buffer.data(), buffer.data(), 16, points});
        made.push_back(plugin.saveState());
    }
    return made;
}

class RealtimeLockStress : public ::testing::TestWithParam<RealtimeFormat> {};

TEST_P(RealtimeLockStress, EverySaveAfterARestoreGivesItBack)
{
    std::unique_ptr<RealtimePlugin> plugin = GetParam().open();
    ASSERT_NE(plugin, nullptr);
    plugin->activate(48000.0, 16);
    const std::vector<std::vector<unsigned char>> restored = distinctStates(*plugin);

    // Rounds count in batches during which the audio thread ran: on a busy
    // machine the two may take turns for a while, and rounds the audio thread
    // sat out prove nothing. It tells how far it got every few blocks, so that
    // telling does not slow it down.
    const std::vector<int> processors = allowedProcessors();
    std::atomic<long> blocksRun{0};
    std::atomic<bool> done{false};
    std::thread audio([&] {
        pinTo(processors, 0);
        std::vector<float> buffer(16);
        for (long blocks = 1; !done.load(std::memory_order_relaxed); ++blocks) {
            plugin->process({buffer.data(), buffer.data(), 0, {}});
            if (blocks % 16 == 0)
                blocksRun.store(blocks, std::memory_order_relaxed);
        }
    });
    int met = 0, lost = 0;
    std::string first;
    std::thread state([&] {
        pinTo(processors, 1);
        const auto until = std::chrono::steady_clock::now() + timeLimit;
        for (int round = 0; met < rounds && std::chrono::steady_clock::now() < until;) {
            const long blocksBefore = blocksRun.load(std::memory_order_relaxed);
            for (int end = round + batch; round < end; ++round) {
                const std::vector<unsigned char>& wanted = restored[static_cast<std::size_t>(round % states)];
                plugin->restoreState(wanted);
                for (int save = 0; save < savesPerRound; ++save) {
                    if (plugin->saveState() != wanted && lost++ == 0)
                        first = "round " + std::to_string(round) + ", save " + std::to_string(save);
                }
            }
            if (blocksRun.load(std::memory_order_relaxed) - blocksBefore >= batch)
                met += batch;
        }
        done = true;
    });
    state.join();
    audio.join();
    plugin->deactivate();
    EXPECT_GE(met, rounds) << "the audio thread ran during too few rounds to tell";
    EXPECT_EQ(lost, 0) << "saves that gave another state than the one just restored, first in " << first;
}

std::string formatName(const ::testing::TestParamInfo<RealtimeFormat>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(FormatsWithALock, RealtimeLockStress, ::testing::Values(vst3Format(), clapFormat()), formatName);

}  // namespace
