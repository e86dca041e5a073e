// getState and setState on two threads while a third runs process with
// automation, as a host does when it saves a project during playback. Bounded
// in count and time. Every saved blob must be a pair of values that was really
// set, by automation or by a restore, never half of one and half of another;
// the heap must be as it was; and afterwards the exchange must settle. The
// threads hand the plug-in the tests' own streams and parameter changes, which
// allocate nothing, so that the heap count sees the plug-in alone.
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "support/heap_seam.h"
#include "plugin_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int automationPairs = 12;
constexpr int restorePairs = 7;
constexpr int blocks = 50000;
constexpr int maxSaves = 200000;
constexpr auto timeLimit = std::chrono::seconds(20);

struct Pair {
    float cutoff, q;
};

// The plain values an automation point at this normalised value stores.
float plainOf(size_t row, double normalised)
{
    const ParameterData& data = parameterInData[row];
    return static_cast<float>(paramRoundClamp(data, paramNormToPlain(data, normalised)));
}

double cutoffNorm(int j)
{
    return 0.05 + 0.07 * j;
}
double qNorm(int j)
{
    return 0.9 - 0.065 * j;
}

struct Shared {
    PluginObject* plugin;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::atomic<bool> audioDone{false};
    std::atomic<int> finished{0};
    std::atomic<bool> release{false};
    Clock::time_point deadline;
    std::vector<Pair> saves;
    int saveCount = 0;
    int saveFailures = 0;
    int restoreCount = 0;
    int restoreFailures = 0;
    int blocksRun = 0;
};

void waitForGo(Shared& s)
{
    ++s.ready;
    while (!s.go)
        std::this_thread::yield();
}

// Done, but parked until the heap has been counted: a thread's own teardown
// frees blocks of the thread library's.
void finish(Shared& s)
{
    ++s.finished;
    while (!s.release)
        std::this_thread::yield();
}

bool stop(const Shared& s)
{
    return s.audioDone || Clock::now() > s.deadline;
}

// Each block sets both parameters to pair j at offset 0 and to pair j + 1 with
// its last points, so both intakes take whole pairs.
void audioThread(Shared& s)
{
    MonoBlock block;
    ParamQueue cutoff, q;
    waitForGo(s);
    int i = 0;
    for (; i < blocks && Clock::now() < s.deadline; ++i) {
        const int j = i % (automationPairs - 1);
        monoBlockInit(block, 32);
        for (int32 n = 0; n < 32; ++n)
            block.input[n] = (n & 4) ? 0.3f : -0.3f;
        paramQueueInit(cutoff, cutoffId);
        paramQueueAdd(cutoff, 0, cutoffNorm(j));
        paramQueueAdd(cutoff, 16, cutoffNorm(j + 1));
        paramQueueInit(q, qId);
        paramQueueAdd(q, 0, qNorm(j));
        paramQueueAdd(q, 16, qNorm(j + 1));
        paramChangesAdd(block.changes, &cutoff);
        paramChangesAdd(block.changes, &q);
        IAudioProcessor* p = audioProcessorOf(s.plugin);
        p->vtbl->process(p, &block.data);
    }
    s.blocksRun = i;
    s.audioDone = true;
    finish(s);
}

void saverThread(Shared& s)
{
    MemoryStream stream;
    waitForGo(s);
    IComponent* c = componentOf(s.plugin);
    while (!stop(s) && s.saveCount < maxSaves) {
        memoryStreamInit(stream);
        if (c->vtbl->getState(c, asStream(stream)) != kResultOk || stream.size != 8) {
            ++s.saveFailures;
            continue;
        }
        std::memcpy(&s.saves[static_cast<size_t>(s.saveCount++)], stream.bytes, 8);
    }
    finish(s);
}

Pair restorePair(int i)
{
    return {300.0f + 450.0f * static_cast<float>(i), 1.25f + 1.125f * static_cast<float>(i)};
}

void restorerThread(Shared& s)
{
    MemoryStream stream;
    waitForGo(s);
    IComponent* c = componentOf(s.plugin);
    for (int i = 0; !stop(s); ++i) {
        const Pair pair = restorePair(i % restorePairs);
        memoryStreamInitFloats(stream, pair.cutoff, pair.q);
        if (c->vtbl->setState(c, asStream(stream)) != kResultOk)
            ++s.restoreFailures;
        ++s.restoreCount;
    }
    finish(s);
}

bool known(const std::vector<Pair>& pairs, Pair p)
{
    for (const Pair& k : pairs) {
        if (std::memcmp(&k, &p, sizeof p) == 0)
            return true;
    }
    return false;
}

TEST(Vst3StateStress, SavesAndRestoresDuringPlaybackKeepPairsWholeAndTheHeapAsItWas)
{
    HostContext context;
    hostContextInit(context);
    PluginObject* plugin = createPlugin();
    ASSERT_NE(plugin, nullptr);
    startPlugin(plugin, asUnknown(context));

    std::vector<Pair> valid = {{1000.0f, 0.5f}};
    for (int j = 0; j < automationPairs; ++j)
        valid.push_back({plainOf(0, cutoffNorm(j)), plainOf(1, qNorm(j))});
    for (int i = 0; i < restorePairs; ++i)
        valid.push_back(restorePair(i));
    // No value of one pair may appear in another, or a mixed blob could pass.
    for (size_t a = 0; a < valid.size(); ++a) {
        for (size_t b = a + 1; b < valid.size(); ++b) {
            ASSERT_NE(valid[a].cutoff, valid[b].cutoff) << a << " " << b;
            ASSERT_NE(valid[a].q, valid[b].q) << a << " " << b;
        }
    }

    Shared s;
    s.plugin = plugin;
    s.saves.resize(maxSaves);
    s.deadline = Clock::now() + timeLimit;
    std::thread threads[] = {std::thread(audioThread, std::ref(s)), std::thread(saverThread, std::ref(s)),
                             std::thread(restorerThread, std::ref(s))};
    while (s.ready < 3)
        std::this_thread::yield();
    const long heapBefore = heapBlocksInUse();
    s.go = true;
    while (s.finished < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const long heapAfter = heapBlocksInUse();
    s.release = true;
    for (std::thread& t : threads)
        t.join();

    EXPECT_EQ(s.blocksRun, blocks) << "the audio thread was held up past the time limit";
    EXPECT_GT(s.saveCount, 0);
    EXPECT_GT(s.restoreCount, 0);
    EXPECT_EQ(s.saveFailures, 0);
    EXPECT_EQ(s.restoreFailures, 0);
    int unknown = 0;
    for (int i = 0; i < s.saveCount; ++i) {
        if (!known(valid, s.saves[static_cast<size_t>(i)]) && ++unknown <= 5)
            ADD_FAILURE() << "saved blob " << i << " is no pair that was set: " << s.saves[i].cutoff << ", "
                          << s.saves[i].q;
    }
    EXPECT_EQ(unknown, 0);
    EXPECT_EQ(heapAfter, heapBefore) << "blocks taken and not given back";

    // One more block settles the exchange: the values agree on every side.
    MonoBlock block;
    monoBlockInit(block, 8);
    audioProcessorOf(plugin)->vtbl->process(audioProcessorOf(plugin), &block.data);
    EXPECT_EQ(plugin->synced, 1);
    EXPECT_EQ(plugin->core.stateChanged, 0);
    EXPECT_EQ(plugin->core.syncLock, 0);
    EXPECT_TRUE(known(valid, {plugin->core.paramValues[0], plugin->core.paramValues[1]}));
    for (size_t k = 0; k < 2; ++k)
        EXPECT_EQ(plugin->core.stateValues[k], plugin->core.paramValues[k]);
    EXPECT_EQ(plugin->core.engine.filterCoeffs.cutoff, plugin->core.paramValues[0]);
    EXPECT_EQ(plugin->core.engine.filterCoeffs.q, plugin->core.paramValues[1]);
    finishPlugin(plugin);
    EXPECT_EQ(context.calls, 0);
}

}  // namespace
