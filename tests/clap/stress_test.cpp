// The main thread saving, loading and reading values while the audio thread
// processes with sample-accurate changes, as a host does when it saves a
// project during playback. Bounded in count and time. Every saved blob and
// every value read must be one that a whole call left (the changes of a block,
// or a load), never half of one and half of another; the heap must be as it
// was; and once both threads are done the exchange must settle.
#include <atomic>
#include <chrono>
#include <thread>

#include "support/heap_seam.h"
#include "clap_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int automationPairs = 12;
constexpr int loadPairs = 7;
constexpr int blocks = 50000;
constexpr int maxCalls = 200000;
constexpr auto timeLimit = std::chrono::seconds(20);

struct Pair {
    float cutoff, q;
};

double cutoffNorm(int j)
{
    return 0.05 + 0.07 * j;
}
double qNorm(int j)
{
    return 0.9 - 0.065 * j;
}

// The plain pairs a whole call can leave: each block ends on automation pair
// j + 1, each load sets a load pair; the defaults are there from the start.
std::vector<Pair> validPairs()
{
    std::vector<Pair> pairs = {{1000.0f, 0.5f}};
    for (int j = 1; j < automationPairs; ++j)
        pairs.push_back({plainOf(0, cutoffNorm(j)), plainOf(1, qNorm(j))});
    for (int j = 0; j < loadPairs; ++j)
        pairs.push_back({400.0f + 900.0f * j, 1.0f + j});
    return pairs;
}

bool known(const std::vector<Pair>& valid, Pair pair)
{
    for (const Pair& v : valid) {
        if (v.cutoff == pair.cutoff && v.q == pair.q)
            return true;
    }
    return false;
}

class ClapStateStress : public ProcessingClapTest {};

TEST_F(ClapStateStress, SavesAndValuesDuringPlaybackAreWholeCalls)
{
    const std::vector<Pair> valid = validPairs();
    // No value of one pair may appear in another, or a mixed blob could pass.
    for (std::size_t a = 0; a < valid.size(); ++a) {
        for (std::size_t b = a + 1; b < valid.size(); ++b) {
            ASSERT_NE(valid[a].cutoff, valid[b].cutoff) << a << " " << b;
            ASSERT_NE(valid[a].q, valid[b].q) << a << " " << b;
        }
    }
    const Clock::time_point deadline = Clock::now() + timeLimit;
    std::atomic<bool> ready{false}, go{false}, audioDone{false}, release{false};
    int blocksRun = 0;

    // Each block moves both parameters to pair j at 0 and to pair j + 1 at 16.
    // Done, the thread waits until the heap has been counted: its own teardown
    // frees blocks of the thread library's.
    std::thread audio([&] {
        ClapEvents blockEvents;
        clapEventsInit(blockEvents);
        blockEvents.storage.reserve(64);
        blockEvents.starts.reserve(8);
        ready = true;
        while (!go)
            std::this_thread::yield();
        float samples[32];
        int i = 0;
        for (; i < blocks && Clock::now() < deadline; ++i) {
            const int j = i % (automationPairs - 1);
            for (int n = 0; n < 32; ++n)
                samples[n] = (n & 4) ? 0.3f : -0.3f;
            clapEventsClear(blockEvents);
            clapEventsAddParamValue(blockEvents, cutoffId, cutoffNorm(j), 0);
            clapEventsAddParamValue(blockEvents, qId, qNorm(j), 0);
            clapEventsAddParamValue(blockEvents, cutoffId, cutoffNorm(j + 1), 16);
            clapEventsAddParamValue(blockEvents, qId, qNorm(j + 1), 16);
            float* channel = samples;
            clap_audio_buffer_t port{&channel, nullptr, 1, 0, 0};
            const clap_process_t block{-1, 32, nullptr, &port, &port, 1, 1, &blockEvents.list, &sink.list};
            if (plugin->process(plugin, &block) != CLAP_PROCESS_CONTINUE)
                break;
        }
        blocksRun = i;
        audioDone = true;
        while (!release)
            std::this_thread::yield();
    });
    while (!ready)
        std::this_thread::yield();
    const long heapBefore = heapBlocksInUse();
    go = true;

    int calls = 0, unknown = 0, failures = 0;
    for (; !audioDone && calls < maxCalls; ++calls) {
        switch (calls % 3) {
        case 0: {
            ClapOutStream out;
            clapOutStreamInit(out, 3);
            if (!state().save(plugin, &out.stream) || out.bytes.size() != 8) {
                ++failures;
                break;
            }
            Pair saved;
            std::memcpy(&saved, out.bytes.data(), sizeof saved);
            unknown += !known(valid, saved);
            break;
        }
        case 1: {
            const int j = (calls / 3) % loadPairs;
            failures += !load(blobOf(400.0f + 900.0f * j, 1.0f + j), 5);
            break;
        }
        default: {
            double cutoff = 0, q = 0;
            params().get_value(plugin, cutoffId, &cutoff);
            params().get_value(plugin, qId, &q);
            // Two calls: each value alone must be one a pair holds.
            bool cutoffKnown = false, qKnown = false;
            for (const Pair& v : valid) {
                cutoffKnown |= paramPlainToNorm(parameterInData[0], v.cutoff) == cutoff;
                qKnown |= paramPlainToNorm(parameterInData[1], v.q) == q;
            }
            unknown += !cutoffKnown || !qKnown;
        }
        }
    }
    while (!audioDone)
        std::this_thread::yield();
    const long heapAfter = heapBlocksInUse();
    release = true;
    audio.join();
    EXPECT_EQ(blocksRun, blocks) << "the audio thread ran out of time or failed a block";
    EXPECT_GT(calls, 100) << "the main thread hardly ran";
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(unknown, 0) << "a save or a value mixed two calls";
    EXPECT_EQ(heapAfter, heapBefore) << "the state calls leave the heap as they found it";

    // Settled: a quiet block pulls a load that waits, or pushes the last block.
    float silence[8] = {};
    process(silence, silence, 8);
    EXPECT_EQ(record().core.stateChanged, 0);
    EXPECT_EQ(record().core.syncLock, 0);
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(record().core.stateValues[k], record().core.paramValues[k]);
    EXPECT_EQ(record().core.engine.filterCoeffs.cutoff, record().core.paramValues[0]);
    EXPECT_EQ(record().core.engine.filterCoeffs.q, record().core.paramValues[1]);
}

}  // namespace
