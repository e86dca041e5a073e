// setState and getState, and the exchange between them and the audio side,
// driven step by step: the test holds syncLock itself where a state call on
// another thread would.
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "support/heap_seam.h"
#include "plugin_fixture.h"

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();

class Vst3State : public StartedProcessorTest {
protected:
    // A block without parameter changes: only the reconciliation can act.
    void processQuietly()
    {
        MonoBlock block;
        monoBlockInit(block, 16);
        process(block);
    }

    tresult restore(float cutoff, float q)
    {
        HostStream stream;
        hostStreamInit(stream, blobBytes(cutoff, q));
        return setState(stream);
    }

    void save(HostStream& stream)
    {
        hostStreamInit(stream);
        EXPECT_EQ(getState(stream), kResultOk);
    }

    void expectSaved(float cutoff, float q)
    {
        HostStream stream;
        save(stream);
        ASSERT_EQ(stream.bytes.size(), 8u);
        float values[2];
        std::memcpy(values, stream.bytes.data(), sizeof values);
        EXPECT_EQ(values[0], cutoff);
        EXPECT_EQ(values[1], q);
    }

    void holdLock() { plugin->core.syncLock = 1; }
    void freeLock() { plugin->core.syncLock = 0; }

    void setFlags(uint8 synced, uint8 changed)
    {
        plugin->synced = synced;
        plugin->core.stateChanged = changed;
    }
};

// ---------------------------------------------------------------------------
// getState

TEST_F(Vst3State, GetStateAfterInitializeWritesTheDefaultBlobInOneWrite)
{
    MemoryStream stream;
    memoryStreamInit(stream);
    EXPECT_EQ(getState(stream), kResultOk);
    const unsigned char expected[8] = {0x00, 0x00, 0x7a, 0x44, 0x00, 0x00, 0x00, 0x3f};
    ASSERT_EQ(stream.size, 8);
    EXPECT_EQ(std::memcmp(stream.bytes, expected, 8), 0);
    EXPECT_EQ(stream.writes, 1);
    EXPECT_EQ(stream.reads, 0);
    EXPECT_EQ(plugin->stateStream, asStream(stream));
    EXPECT_EQ(plugin->synced, 0);
    EXPECT_EQ(plugin->core.syncLock, 0);
}

TEST_F(Vst3State, GetStateFailsForANullStreamAndAShortWrite)
{
    EXPECT_EQ(component()->vtbl->getState(component(), nullptr), kResultFalse);
    EXPECT_EQ(plugin->synced, 1) << "refused before the lock";

    MemoryStream stream;
    memoryStreamInit(stream);
    stream.deliverLimit = 4;
    EXPECT_EQ(getState(stream), kResultFalse);
    EXPECT_EQ(stream.writes, 1);
    EXPECT_EQ(plugin->synced, 0) << "the write comes after the lock";
    EXPECT_EQ(plugin->core.syncLock, 0);
}

TEST_F(Vst3State, GetStateFailsWhenItsBufferCannotBeAllocated)
{
    if (!heapCounting())
        GTEST_SKIP() << "no allocation failures without the wrapped heap";
    MemoryStream stream;
    memoryStreamInit(stream);
    const long before = heapBlocksInUse();
    heapFailNextAllocationOf(8);
    EXPECT_EQ(getState(stream), kResultFalse);
    EXPECT_EQ(stream.writes, 0);
    EXPECT_EQ(plugin->synced, 1) << "refused before the lock";
    EXPECT_EQ(heapBlocksInUse(), before);
}

// ---------------------------------------------------------------------------
// setState

struct RestoreCase {
    float cutoff, q;
    // The values after clamping Cutoff to 20..20000 and Q to 0.5..10: a blob of 5 and 0.1 is
    // stored as 20 and 0.5.
    float storedCutoff, storedQ;
};

// Infinities are clamped like any other value out of range, so inf and -inf become 20000 and 0.5.
// A NaN is refused instead, as refusedCases shows.
const RestoreCase restoreCases[] = {
    {1000.0f, 0.5f, 1000.0f, 0.5f}, {5000.0f, 2.0f, 5000.0f, 2.0f}, {inf, -inf, 20000.0f, 0.5f},
    {-inf, inf, 20.0f, 10.0f},      {5.0f, 0.1f, 20.0f, 0.5f},      {30000.0f, 12.0f, 20000.0f, 10.0f},
};

TEST_F(Vst3State, SetStateStoresTheClampedBlobForTheAudioSideOnly)
{
    for (const RestoreCase& c : restoreCases) {
        SCOPED_TRACE(testing::Message() << c.cutoff << ", " << c.q);
        setFlags(1, 0);
        EXPECT_EQ(restore(c.cutoff, c.q), kResultOk);
        EXPECT_EQ(plugin->core.stateValues[0], c.storedCutoff);
        EXPECT_EQ(plugin->core.stateValues[1], c.storedQ);
        EXPECT_EQ(plugin->synced, 0);
        EXPECT_EQ(plugin->core.stateChanged, 1);
        EXPECT_EQ(plugin->core.syncLock, 0);
        EXPECT_EQ(plugin->core.paramValues[0], 1000.0f);
        EXPECT_EQ(engineCutoff(), 1000.0f);
        // Saved again before any block: the restored, clamped values.
        expectSaved(c.storedCutoff, c.storedQ);
    }
}

struct RefusedCase {
    const char* name;
    unsigned char bytes[12];
    // The array has room for 12 bytes so that a blob 4 bytes too long can be offered; size says
    // how many count.
    int64 size;
    int32 deliverLimit;
};

// A blob is taken only if it is exactly 8 bytes long, arrives in full and holds no NaN. The last
// case offers the same bytes as the default blob but delivers just 4 of them.
const RefusedCase refusedCases[] = {
    {"empty", {}, 0, -1},
    {"4 bytes", {0x00, 0x00, 0x7a, 0x44}, 4, -1},
    {"12 bytes", {0x00, 0x00, 0x7a, 0x44, 0x00, 0x00, 0x00, 0x3f, 0, 0, 0, 0}, 12, -1},
    {"NaN Cutoff", {0x00, 0x00, 0xc0, 0x7f, 0x00, 0x00, 0x00, 0x3f}, 8, -1},
    {"negative NaN Q", {0x00, 0x00, 0x7a, 0x44, 0x00, 0x00, 0xc0, 0xff}, 8, -1},
    {"signalling NaN Q", {0x00, 0x00, 0x7a, 0x44, 0x01, 0x00, 0x80, 0x7f}, 8, -1},
    {"short read", {0x00, 0x00, 0x7a, 0x44, 0x00, 0x00, 0x00, 0x3f}, 8, 4},
};

TEST_F(Vst3State, ARefusedBlobChangesNothing)
{
    ASSERT_EQ(component()->vtbl->setState(component(), nullptr), kResultFalse);
    for (const RefusedCase& c : refusedCases) {
        SCOPED_TRACE(c.name);
        MemoryStream stream;
        memoryStreamInit(stream, c.bytes, c.size);
        stream.deliverLimit = c.deliverLimit;
        EXPECT_EQ(setState(stream), kResultFalse);
        EXPECT_EQ(plugin->core.stateValues[0], 1000.0f);
        EXPECT_EQ(plugin->core.stateValues[1], 0.5f);
        EXPECT_EQ(plugin->synced, 1);
        EXPECT_EQ(plugin->core.stateChanged, 0);
        EXPECT_EQ(plugin->core.syncLock, 0);
    }
}

TEST_F(Vst3State, StateCallsGiveBackEveryBlockTheyTake)
{
    if (!heapCounting())
        GTEST_SKIP() << "the heap is counted only where the link can wrap malloc";
    const long before = heapBlocksInUse();
    for (int i = 0; i < 1000; ++i) {
        HostStream stream;
        save(stream);
        EXPECT_EQ(restore(static_cast<float>(100 + i), 1.0f), kResultOk);
    }
    for (const RefusedCase& c : refusedCases) {
        MemoryStream stream;
        memoryStreamInit(stream, c.bytes, c.size);
        stream.deliverLimit = c.deliverLimit;
        setState(stream);
    }
    MemoryStream full;
    memoryStreamInit(full);
    full.deliverLimit = 0;
    getState(full);
    EXPECT_EQ(heapBlocksInUse(), before);
}

// ---------------------------------------------------------------------------
// The exchange, one transition at a time

enum class Event { GetState, SetState, IntakeWithLock, IntakeWithoutLock };

struct Transition {
    uint8 synced, changed;
    Event event;
    uint8 toSynced, toChanged;
};

// Three flag states times four events. Synced and changed both at 1 is left out, since no row
// leads there. A getState keeps changed at 1, so a save cannot cancel a restore that the audio
// side has yet to pull, and an intake without the lock leaves both flags alone.
const Transition transitions[] = {
    {1, 0, Event::GetState, 0, 0},          {0, 0, Event::GetState, 0, 0},
    {0, 1, Event::GetState, 0, 1},          {1, 0, Event::SetState, 0, 1},
    {0, 0, Event::SetState, 0, 1},          {0, 1, Event::SetState, 0, 1},
    {0, 0, Event::IntakeWithLock, 1, 0},    {0, 1, Event::IntakeWithLock, 1, 0},
    {1, 0, Event::IntakeWithLock, 1, 0},    {1, 0, Event::IntakeWithoutLock, 1, 0},
    {0, 0, Event::IntakeWithoutLock, 0, 0}, {0, 1, Event::IntakeWithoutLock, 0, 1},
};

TEST_F(Vst3State, EachEventMovesTheFlagsAsTheProtocolSays)
{
    for (const Transition& t : transitions) {
        SCOPED_TRACE(testing::Message() << "from (" << int{t.synced} << ", " << int{t.changed}
                                        << "), event " << static_cast<int>(t.event));
        setFlags(t.synced, t.changed);
        HostStream stream;
        switch (t.event) {
        case Event::GetState: save(stream); break;
        case Event::SetState: EXPECT_EQ(restore(2000.0f, 2.0f), kResultOk); break;
        case Event::IntakeWithLock: processQuietly(); break;
        case Event::IntakeWithoutLock:
            holdLock();
            processQuietly();
            EXPECT_EQ(plugin->core.syncLock, 1) << "the audio side frees only a lock it took";
            freeLock();
            break;
        }
        EXPECT_EQ(plugin->synced, t.toSynced);
        EXPECT_EQ(plugin->core.stateChanged, t.toChanged);
        EXPECT_EQ(plugin->core.syncLock, 0);
    }
}

// What an intake with the lock does to the values, from each state. The engine
// inputs start at a marker, so every engine call shows.
struct Reconciliation {
    const char* name;
    uint8 synced, changed;
    // Index 0 is Cutoff and index 1 is Q. param is the audio side's copy, state the one that
    // setState writes and getState saves.
    float param[2], state[2];
    // A marker in expectEngine means that the engine must not be called for that value.
    float expectParam[2], expectState[2], expectEngine[2];
};

// Outside both parameter ranges, so no clamped value can be mistaken for it.
constexpr float marker = -7.0f;

// The flags choose the action, not the values: the settled row differs on both sides and still
// nothing moves. In the saved row Q is 2 against 0.5, so 2 goes to the state and the engine, while
// the equal Cutoff makes no engine call. In the restored row both values go to the engine, even
// the Cutoff that was already 1000.
const Reconciliation reconciliations[] = {
    {"settled: nothing moves", 1, 0, {2000, 2}, {1000, 0.5f}, {2000, 2}, {1000, 0.5f}, {marker, marker}},
    {"saved: differing values are pushed", 0, 0, {1000, 2}, {1000, 0.5f}, {1000, 2}, {1000, 2}, {marker, 2}},
    {"restored: both values are pulled", 0, 1, {1000, 2}, {1000, 0.5f}, {1000, 0.5f}, {1000, 0.5f}, {1000, 0.5f}},
};

TEST_F(Vst3State, AnIntakeWithTheLockReconcilesByTheFlags)
{
    for (const Reconciliation& r : reconciliations) {
        SCOPED_TRACE(r.name);
        setFlags(r.synced, r.changed);
        for (size_t k = 0; k < 2; ++k) {
            plugin->core.paramValues[k] = r.param[k];
            plugin->core.stateValues[k] = r.state[k];
        }
        plugin->core.engine.filterCoeffs.cutoff = marker;
        plugin->core.engine.filterCoeffs.q = marker;
        processQuietly();
        for (size_t k = 0; k < 2; ++k) {
            EXPECT_EQ(plugin->core.paramValues[k], r.expectParam[k]) << k;
            EXPECT_EQ(plugin->core.stateValues[k], r.expectState[k]) << k;
        }
        EXPECT_EQ(engineCutoff(), r.expectEngine[0]);
        EXPECT_EQ(engineQ(), r.expectEngine[1]);
    }
}

TEST_F(Vst3State, WithoutTheLockAChangeLandsInParamValuesAlone)
{
    holdLock();
    automate(qId, 1.0);
    EXPECT_EQ(plugin->core.paramValues[1], 10.0f);
    EXPECT_EQ(plugin->core.stateValues[1], 0.5f);
    EXPECT_EQ(engineQ(), 0.5f);
    EXPECT_EQ(plugin->core.syncLock, 1);
    freeLock();
}

// setState's values win over a change the audio side took while the state side
// held the lock.
TEST_F(Vst3State, ARestoredStateReplacesAChangeTakenWithoutTheLock)
{
    ASSERT_EQ(restore(3000.0f, 4.0f), kResultOk);
    holdLock();
    automate(qId, 1.0);
    EXPECT_EQ(plugin->core.paramValues[1], 10.0f);
    EXPECT_EQ(engineQ(), 0.5f);
    freeLock();
    processQuietly();
    EXPECT_EQ(plugin->core.paramValues[0], 3000.0f);
    EXPECT_EQ(plugin->core.paramValues[1], 4.0f);
    EXPECT_EQ(engineCutoff(), 3000.0f);
    EXPECT_EQ(engineQ(), 4.0f);
    expectSaved(3000.0f, 4.0f);
}

// After a getState, a change taken without the lock is pushed by the next
// intake that gets it, and the next getState saves it.
TEST_F(Vst3State, AChangeTakenDuringASaveReachesTheEngineAndTheNextSave)
{
    HostStream stream;
    save(stream);
    holdLock();
    automate(qId, 1.0);
    EXPECT_EQ(plugin->core.stateValues[1], 0.5f);
    EXPECT_EQ(engineQ(), 0.5f);
    freeLock();
    processQuietly();
    EXPECT_EQ(plugin->core.stateValues[1], 10.0f);
    EXPECT_EQ(engineQ(), 10.0f);
    expectSaved(1000.0f, 10.0f);
}


// ---------------------------------------------------------------------------
// A state loaded before activation, in the orders a host may restore a project

// A host restores a project as initialize, setupProcessing, setState and
// setActive(true), or with setState anywhere before setActive. Whether the
// state sounds from the first sample depends on one thing: that the reset at
// setActive(true) finds it. A state loaded after activation is taken by the
// first block's intake and glides there, as automation at that block's start
// does; that is what keeps a load during playback free of clicks.
enum class Restore { BeforeSetup, BeforeActivation, AfterActivation };

// A processor driven through its interfaces, one host step at a time: the hum
// of a project saved to remove it (50 Hz at 0.2) under a 440 Hz tone, one
// second at 48000 Hz, in whole blocks of maxBlock.
class Restoring {
public:
    static constexpr int32 blocks = 48000 / maxBlock;

    Restoring() : plugin(createPlugin())
    {
        hostContextInit(context);
        EXPECT_EQ(component()->vtbl->initialize(component(), asUnknown(context)), kResultOk);
    }
    ~Restoring() { finishPlugin(plugin); }

    void setUp()
    {
        ProcessSetup setup = {0, kSample32, maxBlock, 48000.0};
        EXPECT_EQ(processor()->vtbl->setupProcessing(processor(), &setup), kResultOk);
        EXPECT_EQ(component()->vtbl->activateBus(component(), kAudio, kInput, 0, 1), kResultOk);
        EXPECT_EQ(component()->vtbl->activateBus(component(), kAudio, kOutput, 0, 1), kResultOk);
    }
    void activate(TBool state) { EXPECT_EQ(component()->vtbl->setActive(component(), state), kResultOk); }
    void load(const unsigned char (&blob)[8])
    {
        HostStream stream;
        hostStreamInit(stream, bytesOf(blob));
        EXPECT_EQ(component()->vtbl->setState(component(), asStream(stream)), kResultOk);
    }
    void save(unsigned char (&blob)[8])
    {
        HostStream stream;
        hostStreamInit(stream);
        EXPECT_EQ(component()->vtbl->getState(component(), asStream(stream)), kResultOk);
        ASSERT_EQ(stream.bytes.size(), 8u);
        std::memcpy(blob, stream.bytes.data(), sizeof blob);
    }
    // A block of no samples: the intake alone.
    void flush()
    {
        MonoBlock block;
        monoBlockInit(block, 0);
        EXPECT_EQ(processor()->vtbl->process(processor(), &block.data), kResultOk);
    }
    // The second of audio, with points at offset 0 of the first block, Cutoff's
    // queue ahead of Q's, when normalised values are given.
    std::vector<float> play(const double* cutoffAndQ = nullptr)
    {
        std::vector<float> output;
        for (int32 b = 0; b < blocks; ++b) {
            MonoBlock block;
            monoBlockInit(block, maxBlock);
            HostParamChanges changes;
            hostChangesInit(changes, 2);
            for (int k = 0; k < 2 && b == 0 && cutoffAndQ != nullptr; ++k)
                hostChangesAddPoint(changes, k == 0 ? cutoffId : qId, 0, cutoffAndQ[k]);
            block.data.inputParameterChanges = asChanges(changes);
            for (int32 i = 0; i < maxBlock; ++i)
                block.input[i] = sample(b * maxBlock + i);
            EXPECT_EQ(processor()->vtbl->process(processor(), &block.data), kResultOk);
            output.insert(output.end(), block.output, block.output + maxBlock);
        }
        return output;
    }

private:
    static float sample(int32 n)
    {
        const double t = n / 48000.0;
        return static_cast<float>(0.2 * std::sin(2 * std::numbers::pi * 50 * t) +
                                  0.5 * std::sin(2 * std::numbers::pi * 440 * t));
    }
    IComponent* component() { return componentOf(plugin); }
    IAudioProcessor* processor() { return audioProcessorOf(plugin); }

    PluginObject* plugin;
    HostContext context;
};

// Cutoff about 50 Hz, Q 10: normalised values, and the state they leave. The
// automated run is the glide from the defaults that a load during playback
// makes.
constexpr double humNormalised[2] = {0.13265, 1.0};

struct Glide {
    unsigned char blob[8];
    std::vector<float> output;
};

Glide automatedFromDefaults()
{
    Glide glide;
    Restoring host;
    host.setUp();
    host.activate(1);
    glide.output = host.play(humNormalised);
    host.save(glide.blob);
    return glide;
}

// The settled sound: the state taken in by a block of no samples while active,
// then a restart, whose reset snaps the filter onto it.
std::vector<float> settledOn(const unsigned char (&blob)[8])
{
    Restoring host;
    host.setUp();
    host.activate(1);
    host.load(blob);
    host.flush();
    host.activate(0);
    host.activate(1);
    return host.play();
}

std::vector<float> restoredIn(Restore order, const unsigned char (&blob)[8])
{
    Restoring host;
    if (order == Restore::BeforeSetup)
        host.load(blob);
    host.setUp();
    if (order == Restore::BeforeActivation)
        host.load(blob);
    host.activate(1);
    if (order == Restore::AfterActivation)
        host.load(blob);
    return host.play();
}

// The first sample at which two runs of the same length part, bit for bit (a
// signed zero or a NaN counts as it is), or -1 when they agree throughout.
long firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
            return static_cast<long>(i);
    }
    return -1;
}

struct OrderCase {
    const char* name;
    Restore order;
    bool settled;  // else the glide from the defaults
};

const OrderCase orderCases[] = {
    {"state before setupProcessing", Restore::BeforeSetup, true},
    {"state between setupProcessing and setActive", Restore::BeforeActivation, true},
    {"state after setActive, before the first block", Restore::AfterActivation, false},
};

TEST(Vst3StateBeforeActivation, SoundsSettledFromTheFirstSampleAndAfterActivationGlides)
{
    const Glide glide = automatedFromDefaults();
    const std::vector<float> settled = settledOn(glide.blob);
    ASSERT_NE(firstDifference(settled, glide.output), -1) << "the glide must be heard for the cases to tell";
    for (const OrderCase& c : orderCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(firstDifference(restoredIn(c.order, glide.blob), c.settled ? settled : glide.output), -1);
    }
}

}  // namespace
