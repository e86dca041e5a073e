// The state: the VST3 processor's 8-byte blob, saved and loaded through CLAP's
// streams however few bytes they move per call, with the same refusals and the
// same clamping; and the exchange that carries it to the audio side, driven
// step by step with the lock held by the test where another thread would hold
// it.
#include <cmath>
#include <cstring>
#include <limits>

#include "clap_fixture.h"

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
const std::vector<unsigned char> defaultBlob = {0x00, 0x00, 0x7a, 0x44, 0x00, 0x00, 0x00, 0x3f};

class ClapState : public ClapTest {
protected:
    void SetUp() override
    {
        ClapTest::SetUp();
        initialise();
    }

    void processQuietly()
    {
        float samples[16] = {};
        process(samples, samples, 16);
    }

    void start()
    {
        activate();
        ASSERT_TRUE(plugin->start_processing(plugin));
    }

    void holdLock() { record().core.syncLock = 1; }
    void freeLock() { record().core.syncLock = 0; }
};

// A stream that fails, or claims what it cannot have done.
struct BadStreams {
    clap_istream_t in;
    clap_ostream_t out;
    int64_t answer;

    explicit BadStreams(int64_t reply) : answer(reply)
    {
        in = {this, [](const clap_istream_t* s, void*, uint64_t) { return static_cast<BadStreams*>(s->ctx)->answer; }};
        out = {this,
               [](const clap_ostream_t* s, const void*, uint64_t) { return static_cast<BadStreams*>(s->ctx)->answer; }};
    }
};

TEST_F(ClapState, SavesTheDefaultBlobAfterInit)
{
    EXPECT_EQ(save(), defaultBlob);
}

// Hosts may move a few bytes per call: the same bytes whatever the chunk.
TEST_F(ClapState, SavesAndLoadsThroughStreamsThatMoveAFewBytesAtATime)
{
    const std::vector<unsigned char> blob = blobOf(632.45553f, 5.25f);
    for (std::size_t chunk : {1u, 3u, 7u, 17u, 23u}) {
        SCOPED_TRACE(chunk);
        ClapInStream in;
        clapInStreamInit(in, blob, chunk);
        ASSERT_TRUE(state().load(plugin, &in.stream));
        EXPECT_EQ(save(chunk), blob);
        ASSERT_TRUE(load(defaultBlob, chunk));
        EXPECT_EQ(save(), defaultBlob);
    }
}

// What a load does to the values: clamped into range; infinities too.
TEST_F(ClapState, LoadsClampedValues)
{
    struct Case {
        float cutoff, q;
        float storedCutoff, storedQ;
    };
    const Case cases[] = {
        {1000.0f, 0.5f, 1000.0f, 0.5f},   {inf, -inf, 20000.0f, 0.5f}, {5.0f, 0.1f, 20.0f, 0.5f},
        {30000.0f, 12.0f, 20000.0f, 10.0f}, {-inf, inf, 20.0f, 10.0f},  {632.45553f, 5.25f, 632.45553f, 5.25f},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(load(blobOf(c.cutoff, c.q)));
        EXPECT_EQ(save(), blobOf(c.storedCutoff, c.storedQ)) << c.cutoff << ", " << c.q;
        EXPECT_EQ(value(cutoffId), paramPlainToNorm(parameterInData[0], c.storedCutoff));
        EXPECT_EQ(value(qId), paramPlainToNorm(parameterInData[1], c.storedQ));
    }
}

TEST_F(ClapState, RefusesWhatTheVst3ReaderRefusesAndChangesNothing)
{
    ASSERT_TRUE(load(blobOf(3000.0f, 3.0f)));
    const std::vector<unsigned char> before = save();
    std::vector<unsigned char> nanFirst = blobOf(std::nanf(""), 5.0f);
    std::vector<unsigned char> nanSecond = blobOf(1000.0f, -std::nanf(""));
    std::vector<unsigned char> nine = defaultBlob;
    nine.push_back(0);
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"four bytes", {0x00, 0x00, 0x7a, 0x44}},
        {"seven bytes", std::vector<unsigned char>(defaultBlob.begin(), defaultBlob.end() - 1)},
        {"nine bytes", nine},
        {"twelve bytes", std::vector<unsigned char>(12, 0)},
        {"a NaN cutoff", nanFirst},
        {"a NaN Q", nanSecond},
    };
    for (const Case& c : cases) {
        for (std::size_t chunk : {0u, 1u, 5u})
            EXPECT_FALSE(load(c.bytes, chunk)) << c.what << ", chunk " << chunk;
    }
    EXPECT_FALSE(state().load(plugin, nullptr));
    for (int64_t reply : {int64_t{-1}, int64_t{9}, int64_t{1} << 40}) {
        BadStreams bad(reply);
        EXPECT_FALSE(state().load(plugin, &bad.in)) << "a read answering " << reply;
    }
    EXPECT_EQ(save(), before);
    EXPECT_EQ(value(qId), paramPlainToNorm(parameterInData[1], 3.0f));
}

TEST_F(ClapState, ASaveThatTheStreamDoesNotTakeWholeFails)
{
    EXPECT_FALSE(state().save(plugin, nullptr));
    for (int64_t reply : {int64_t{-1}, int64_t{0}, int64_t{9}}) {
        BadStreams bad(reply);
        EXPECT_FALSE(state().save(plugin, &bad.out)) << "a write answering " << reply;
    }
}

// Loaded while inactive: the values read back at once, and the activation
// settles the filter on them, with no glide from the old ones.
TEST_F(ClapState, AStateLoadedWhileInactiveSoundsFromTheFirstSample)
{
    ASSERT_TRUE(load(blobOf(3000.0f, 4.0f)));
    EXPECT_EQ(value(qId), paramPlainToNorm(parameterInData[1], 4.0f));
    start();
    const std::vector<float> input = testSignal(200);
    Reference reference(3000.0f, 4.0f);
    EXPECT_EQ(run(input, 200), reference.run(input, 0, 200));
}

// Loaded while processing: the values reach the audio side at the next block,
// whole; a change in that block then overrides them from its time.
TEST_F(ClapState, AStateLoadedWhileProcessingTakesEffectAtTheNextBlock)
{
    start();
    processQuietly();
    ASSERT_TRUE(load(blobOf(50000.0f, 0.1f)));
    EXPECT_EQ(record().core.paramValues[0], 1000.0f) << "the audio side is left alone";
    EXPECT_EQ(record().core.stateChanged, 1);
    addValue(qId, 1.0, 5);
    processQuietly();
    EXPECT_EQ(record().core.paramValues[0], 20000.0f);
    EXPECT_EQ(record().core.engine.filterCoeffs.cutoff, 20000.0f);
    EXPECT_EQ(record().core.paramValues[1], 10.0f);
    EXPECT_EQ(save(), blobOf(20000.0f, 10.0f));
}

// While a main-thread call holds the lock, a change reaches the filter at its
// sample but waits to be seen: the next attempt that gets the lock pushes it
// to the shared values, unless a state loaded meanwhile wins.
TEST_F(ClapState, AChangeTakenWithoutTheLockReachesTheFilterAndWaitsToBeSeen)
{
    start();
    holdLock();
    addValue(qId, 1.0, 3);
    processQuietly();
    EXPECT_EQ(record().core.paramValues[1], 10.0f);
    EXPECT_EQ(record().core.engine.filterCoeffs.q, 10.0f) << "the filter hears it at once";
    EXPECT_EQ(record().core.stateValues[1], 0.5f) << "not yet seen";
    EXPECT_EQ(record().core.syncLock, 1) << "the audio side frees only a lock it took";
    freeLock();
    processQuietly();
    EXPECT_EQ(record().core.stateValues[1], 10.0f);
    EXPECT_EQ(value(qId), 1.0);

    ASSERT_TRUE(load(blobOf(3000.0f, 2.0f)));
    holdLock();
    addValue(qId, 0.0);
    processQuietly();
    EXPECT_EQ(record().core.paramValues[1], 0.5f);
    freeLock();
    processQuietly();
    EXPECT_EQ(record().core.paramValues[1], 2.0f) << "the loaded state wins";
    EXPECT_EQ(record().core.engine.filterCoeffs.q, 2.0f);
    EXPECT_EQ(save(), blobOf(3000.0f, 2.0f));
}

// What an attempt that gets the lock makes of each state of the exchange: a
// loaded state pulled whole into the audio side and the filter, or else the
// audio side's values pushed.
TEST_F(ClapState, EachStateOfTheExchangeSettlesAsItShould)
{
    struct Case {
        uint8 changed;
        float param[2], shared[2];
        float expectParam[2], expectShared[2];
        float expectEngineCutoff;
    };
    // The engine's cutoff starts at a marker: a push leaves it, a pull sets it.
    constexpr float marker = 7777.0f;
    const Case cases[] = {
        {0, {3000, 2}, {1000, 0.5f}, {3000, 2}, {3000, 2}, marker},
        {1, {3000, 2}, {1000, 0.5f}, {1000, 0.5f}, {1000, 0.5f}, 1000},
    };
    activate();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stateChanged " << int{c.changed});
        record().core.stateChanged = c.changed;
        for (int k = 0; k < 2; ++k) {
            record().core.paramValues[k] = c.param[k];
            record().core.stateValues[k] = c.shared[k];
        }
        engineSetParameter(record().core.engine, 0, marker);
        params().flush(plugin, nullptr, nullptr);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(record().core.paramValues[k], c.expectParam[k]) << k;
            EXPECT_EQ(record().core.stateValues[k], c.expectShared[k]) << k;
        }
        EXPECT_EQ(record().core.engine.filterCoeffs.cutoff, c.expectEngineCutoff);
        EXPECT_EQ(record().core.stateChanged, 0);
        EXPECT_EQ(record().core.syncLock, 0);
    }
}

}  // namespace
