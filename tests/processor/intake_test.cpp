// Host automation into the processor: which point of a queue counts when, the
// mapping to plain values, and the queues that are skipped.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "plugin_fixture.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

class Vst3Intake : public StartedProcessorTest {
protected:
    // Compares three copies of each value: the audio side's, the one getState saves, and the
    // engine's input. They are sure to agree only after an intake that held syncLock; without the
    // lock a change reaches paramValues alone.
    void expectValues(float cutoff, float q)
    {
        EXPECT_EQ(plugin->core.paramValues[0], cutoff);
        EXPECT_EQ(plugin->core.paramValues[1], q);
        EXPECT_EQ(plugin->core.stateValues[0], cutoff);
        EXPECT_EQ(plugin->core.stateValues[1], q);
        EXPECT_EQ(engineCutoff(), cutoff);
        EXPECT_EQ(engineQ(), q);
    }
};

// ---------------------------------------------------------------------------
// Which point counts

struct OffsetCase {
    const char* name;
    QueuePoint points[3];
    int32 pointCount;
    bool takenAhead;  // the value at offset 0 reaches this very block
    float after;      // Q after the call
    // Index of the point read by the pass ahead of the block and by the pass after it: first 0,
    // then the last index, so 0 and 2 for three points.
    int32 pointsRead[2];
    const char* calls;
};

// Both passes read the queue, but a point is taken in one of them at most. In the last row the
// first pass takes 0.5 and Q becomes 5.25, the 0.0 between is passed over, and the second pass
// takes 1.0, which leaves 10. Offset 40 lies past the block's 32 samples and still counts.
const OffsetCase offsetCases[] = {
    {"one point at 0: ahead only", {{0, 1.0}}, 1, true, 10.0f, {0, 0}, "CDNPICDNP"},
    {"one point at 10: after only", {{10, 1.0}}, 1, false, 10.0f, {0, 0}, "CDNPCDNPI"},
    {"one point at the last sample", {{31, 0.5}}, 1, false, 5.25f, {0, 0}, "CDNPCDNPI"},
    {"points at 0, 20, 40: first ahead, last after", {{0, 0.5}, {20, 0.0}, {40, 1.0}}, 3, true, 10.0f,
     {0, 2}, "CDNPICDNPI"},
};

TEST_F(Vst3Intake, PointsCountAtBlockBoundariesOnly)
{
    for (const OffsetCase& c : offsetCases) {
        SCOPED_TRACE(c.name);
        // The same block without automation, on a twin processor, shows what the
        // filter heard during this block.
        PluginObject* twin = createPlugin();
        startPlugin(twin, asUnknown(context));
        // The case before left Q at 5.25 or 10. Both copies and the engine go back to 0.5, and
        // setActive resets the filter, so that it starts where the fresh twin starts and the
        // outputs can match bit for bit.
        plugin->core.paramValues[1] = plugin->core.stateValues[1] = 0.5f;
        engineSetParameter(plugin->core.engine, 1, 0.5f);
        component()->vtbl->setActive(component(), 1);

        MonoBlock block, plain;
        monoBlockInit(block, 32);
        monoBlockInit(plain, 32);
        // Silence would come out as silence at either Q and hide the difference, so the input is a
        // sine.
        for (int32 i = 0; i < 32; ++i)
            block.input[i] = plain.input[i] = std::sin(0.3f * static_cast<float>(i));
        ParamQueue queue;
        paramQueueInit(queue, qId);
        for (int32 p = 0; p < c.pointCount; ++p)
            paramQueueAdd(queue, c.points[p].offset, c.points[p].value);
        paramChangesAdd(block.changes, &queue);

        EXPECT_EQ(process(block), kResultOk);
        audioProcessorOf(twin)->vtbl->process(audioProcessorOf(twin), &plain.data);
        const bool sameOutput = std::memcmp(block.output, plain.output, sizeof block.output) == 0;
        EXPECT_EQ(sameOutput, !c.takenAhead) << "the filter heard the point during the block";

        expectValues(1000.0f, c.after);
        EXPECT_EQ(queue.readCount, 2);
        EXPECT_EQ(queue.pointsRead[0], c.pointsRead[0]);
        EXPECT_EQ(queue.pointsRead[1], c.pointsRead[1]);
        EXPECT_EQ(std::string(block.changes.calls, static_cast<size_t>(block.changes.callCount)), c.calls);

        finishPlugin(twin);
    }
}

// ---------------------------------------------------------------------------
// Mapping

struct MappingCase {
    ParamID id;
    ParamValue normalised;
    float expected;
};

// The Cutoff rows fit an exponential curve: 0.5 gives 20 * sqrt(1000) = 632.46, the geometric mean
// of 20 and 20000. The Q rows fit a line: 0.5 + 0.5 * 9.5 = 5.25. Values outside 0 to 1,
// infinities included, clamp to the ends; NaN has a test of its own.
const MappingCase mappingCases[] = {
    {cutoffId, 1.0, 20000.0f},
    {cutoffId, 0.5, static_cast<float>(632.4555320336758)},
    {cutoffId, 0.0, 20.0f},
    {cutoffId, 2.0, 20000.0f},
    {cutoffId, -1.0, 20.0f},
    {cutoffId, inf, 20000.0f},
    {cutoffId, -inf, 20.0f},
    {qId, 0.5, 5.25f},
    {qId, 1.0, 10.0f},
    {qId, 2.0, 10.0f},
    {qId, -1.0, 0.5f},
    {qId, inf, 10.0f},
    {qId, -inf, 0.5f},
};

TEST_F(Vst3Intake, NormalisedValuesMapToClampedPlainValues)
{
    for (const MappingCase& c : mappingCases) {
        SCOPED_TRACE(testing::Message() << c.id << " at " << c.normalised);
        // Start from values that no case maps to.
        plugin->core.paramValues[0] = plugin->core.stateValues[0] = 3000.0f;
        plugin->core.paramValues[1] = plugin->core.stateValues[1] = 3.0f;
        automate(c.id, c.normalised);
        // Row 0 is Cutoff and row 1 is Q in both arrays; 1 - row is the other parameter, which
        // must keep its start value.
        const size_t row = c.id == cutoffId ? 0 : 1;
        EXPECT_EQ(plugin->core.paramValues[row], c.expected);
        EXPECT_EQ(plugin->core.stateValues[row], c.expected);
        EXPECT_EQ(row == 0 ? engineCutoff() : engineQ(), c.expected);
        EXPECT_EQ(plugin->core.paramValues[1 - row], row == 0 ? 3.0f : 3000.0f);
    }
}

// A NaN point is dropped like an unknown ID. Were it taken, it would reach the
// filter's memory and turn every later sample into NaN until the next
// activation; the mix behind the plug-in would be lost.
TEST_F(Vst3Intake, ANaNPointIsSkippedAndTheOutputStaysFinite)
{
    // Moves both values off their defaults, so that a NaN which put a default back would show too.
    automate(cutoffId, 0.25);
    automate(qId, 0.25);
    const float cutoff = plugin->core.paramValues[0];
    const float q = plugin->core.paramValues[1];
    for (ParamID id : {cutoffId, qId}) {
        for (double value : {nan, -nan}) {
            MonoBlock block;
            monoBlockInit(block, 64);
            for (int32 i = 0; i < 64; ++i)
                block.input[i] = i % 2 ? 0.5f : -0.5f;
            ParamQueue ahead, after;
            paramQueueInit(ahead, id);
            paramQueueAdd(ahead, 0, value);
            paramQueueInit(after, id);
            // The valid 0.7 must not stand in for the NaN behind it: after the block only the last
            // point counts, so the queue is dropped whole and the value stays as it was.
            paramQueueAdd(after, 10, 0.7);
            paramQueueAdd(after, 40, value);
            paramChangesAdd(block.changes, &ahead);
            paramChangesAdd(block.changes, &after);
            process(block);
            expectValues(cutoff, q);
            for (float sample : block.output)
                ASSERT_TRUE(std::isfinite(sample));
        }
    }
}

// ---------------------------------------------------------------------------
// Several queues, skipped queues

TEST_F(Vst3Intake, QueuesAreTakenInOrderAndTheLastChangeWins)
{
    MonoBlock block;
    monoBlockInit(block, 32);
    ParamQueue queues[4];
    // In turn these give Q 10, 5.25, 0.5 and 5.25. Stopping at the first queue or walking
    // backwards would end at 10, and missing the last one at 0.5.
    const ParamValue values[4] = {1.0, 0.5, 0.0, 0.5};
    for (int i = 0; i < 4; ++i) {
        paramQueueInit(queues[i], qId);
        paramQueueAdd(queues[i], 0, values[i]);
        paramChangesAdd(block.changes, &queues[i]);
    }
    process(block);
    expectValues(1000.0f, 5.25f);
}

// Each of these queues is skipped, and a good queue behind it is still taken.
struct SkipCase {
    const char* name;
    void (*spoil)(ParamQueue& queue);
};

const SkipCase skipCases[] = {
    {"unknown ID", [](ParamQueue& q) { q.id = 42; }},
    {"ID of neither parameter, next to Cutoff's", [](ParamQueue& q) { q.id = cutoffId + 1; }},
    {"no points", [](ParamQueue& q) { q.pointCount = 0; }},
    {"negative point count", [](ParamQueue& q) { q.pointCount = -3; }},
    {"getPoint fails", [](ParamQueue& q) { q.getPointResult = kResultFalse; }},
    {"negative offset", [](ParamQueue& q) { q.points[0].offset = -1; }},
};

TEST_F(Vst3Intake, ABadQueueIsSkippedAndTheNextIsTaken)
{
    for (const SkipCase& c : skipCases) {
        SCOPED_TRACE(c.name);
        // The good queue left Q at 10 in the case before. Without this reset its 1.0 would map to
        // the value already there, and the check on Q would pass even if the queue were ignored.
        plugin->core.paramValues[0] = plugin->core.stateValues[0] = 1000.0f;
        plugin->core.paramValues[1] = plugin->core.stateValues[1] = 0.5f;
        MonoBlock block;
        monoBlockInit(block, 32);
        ParamQueue bad, good;
        paramQueueInit(bad, cutoffId);
        paramQueueAdd(bad, 0, 1.0);
        c.spoil(bad);
        paramQueueInit(good, qId);
        paramQueueAdd(good, 0, 1.0);
        paramChangesAdd(block.changes, &bad);
        // A null entry lies between the two, so the intake has to step over a missing queue as
        // well.
        paramChangesAdd(block.changes, nullptr);
        paramChangesAdd(block.changes, &good);
        process(block);
        EXPECT_EQ(plugin->core.paramValues[0], 1000.0f);
        EXPECT_EQ(plugin->core.paramValues[1], 10.0f);
        EXPECT_EQ(plugin->core.syncLock, 0);
    }
}

TEST_F(Vst3Intake, NoChangeListOrNoQueuesChangeNothing)
{
    for (int32 count : {0, -1}) {
        MonoBlock block;
        monoBlockInit(block, 32);
        block.changes.count = count;
        process(block);
        // One count per pass, ahead of the block and after it, even when the list is empty.
        EXPECT_EQ(block.changes.countCalls, 2);
        expectValues(1000.0f, 0.5f);
    }
    MonoBlock block;
    monoBlockInit(block, 32);
    block.data.inputParameterChanges = nullptr;
    process(block);
    expectValues(1000.0f, 0.5f);
    EXPECT_EQ(plugin->core.syncLock, 0);
}

// An unchanged value costs no store and no engine call: the markers stay.
TEST_F(Vst3Intake, AValueEqualToTheCurrentOneWritesNothing)
{
    automate(qId, 0.5);
    ASSERT_EQ(plugin->core.paramValues[1], 5.25f);
    // Markers that no point maps to. The first automate left the flags settled, so the
    // reconciliation copies nothing either, and only a store made for the equal point could
    // overwrite them.
    plugin->core.stateValues[1] = -1.0f;
    plugin->core.engine.filterCoeffs.q = -2.0f;
    automate(qId, 0.5);
    EXPECT_EQ(plugin->core.paramValues[1], 5.25f);
    EXPECT_EQ(plugin->core.stateValues[1], -1.0f);
    EXPECT_EQ(engineQ(), -2.0f);
}

TEST_F(Vst3Intake, ARestoredStateAppliesAheadOfTheBlockAndAPointAtZeroOverridesIt)
{
    HostStream stream;
    hostStreamInit(stream, blobBytes(5000.0f, 2.0f));
    ASSERT_EQ(setState(stream), kResultOk);
    EXPECT_EQ(plugin->core.paramValues[0], 1000.0f) << "setState leaves the audio side alone";
    EXPECT_EQ(engineCutoff(), 1000.0f);

    // The intake first pulls 5000 and 2.0 from stateValues, then applies the point: Q ends at 5.25
    // while Cutoff keeps the restored 5000. The other order would leave Q at 2.0.
    automate(qId, 0.5);
    expectValues(5000.0f, 5.25f);
}

}  // namespace
