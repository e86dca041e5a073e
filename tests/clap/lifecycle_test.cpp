// The instance's lifecycle: the orders the standard allows, and the calls out
// of order it forbids, each answered by a refusal and no change; and the
// extensions the instance offers.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "clap_fixture.h"

namespace {

using ClapLifecycle = ClapTest;

// The defaults must sit in three places at once: the parameter values, the state values and the
// engine's filter coefficients. The comparisons are exact, which both 1000 and 0.5 allow as
// floats. A second init has to return false, so a test that wants a newly initialised instance
// must renew it first.
TEST_F(ClapLifecycle, InitRunsOnceAndSetsTheDefaults)
{
    initialise();
    EXPECT_EQ(record().core.paramValues[0], 1000.0f);
    EXPECT_EQ(record().core.paramValues[1], 0.5f);
    EXPECT_EQ(record().core.stateValues[0], 1000.0f);
    EXPECT_EQ(record().core.stateValues[1], 0.5f);
    EXPECT_EQ(record().core.engine.filterCoeffs.cutoff, 1000.0f);
    EXPECT_EQ(record().core.engine.filterCoeffs.q, 0.5f);
    EXPECT_EQ(record().core.stateChanged, 0);
    EXPECT_EQ(record().core.syncLock, 0);
    EXPECT_FALSE(plugin->init(plugin)) << "a second init";
    EXPECT_EQ(host.extensionQueries, 0) << "the plug-in needs no host extension";
}

// Everything that needs init first, or activation first, refused before it.
TEST_F(ClapLifecycle, CallsBeforeTheirStateAreRefused)
{
    EXPECT_FALSE(plugin->activate(plugin, sampleRate, 1, 512)) << "activate before init";
    EXPECT_FALSE(plugin->start_processing(plugin)) << "start before init";
    initialise();
    EXPECT_FALSE(plugin->start_processing(plugin)) << "start while inactive";
    float sample = 0.25f;
    // Input and output are the same variable, so the 0.25 still there afterwards shows that the
    // refused call wrote neither a filtered sample nor silence.
    EXPECT_EQ(process(&sample, &sample, 1), CLAP_PROCESS_ERROR) << "process while inactive";
    EXPECT_EQ(sample, 0.25f);
    plugin->reset(plugin);  // reset while inactive changes nothing
    // Neither deactivate nor stop_processing returns anything, so the active flag staying 0 is the
    // evidence that calling them early did no harm.
    plugin->deactivate(plugin);
    plugin->stop_processing(plugin);
    EXPECT_EQ(record().active, 0);

    activate();
    // The refusal must leave the first activation in force, since start_processing has to succeed
    // on it below.
    EXPECT_FALSE(plugin->activate(plugin, sampleRate, 1, 512)) << "a second activate";
    EXPECT_EQ(process(&sample, &sample, 1), CLAP_PROCESS_ERROR) << "process before start_processing";
    ASSERT_TRUE(plugin->start_processing(plugin));
    EXPECT_FALSE(plugin->start_processing(plugin)) << "a second start";
    EXPECT_EQ(process(&sample, &sample, 1), CLAP_PROCESS_CONTINUE);
    plugin->stop_processing(plugin);
    EXPECT_EQ(process(&sample, &sample, 1), CLAP_PROCESS_ERROR) << "process after stop_processing";
}

TEST_F(ClapLifecycle, ActivateRefusesARateTheFilterCannotBePreparedFor)
{
    initialise();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The value 1e39 is finite as a double but lies above the largest 32-bit float, about 3.4e38,
    // so a check for finite doubles alone would let it through.
    for (double rate : {0.0, -48000.0, std::nan(""), inf, 1e39}) {
        EXPECT_FALSE(plugin->activate(plugin, rate, 1, 512)) << rate;
        // An activate while active is refused too, so this check is what ties each later refusal
        // to its rate and not to an earlier activation that went through.
        EXPECT_EQ(record().active, 0);
    }
    // At a rate of 1000 the default cutoff of 1000 Hz lies above half the rate, 500 Hz, and
    // activation must succeed even so. The last rate shows that fractions are accepted.
    for (double rate : {1000.0, 44100.0, 768000.0, 22050.5}) {
        ASSERT_TRUE(plugin->activate(plugin, rate, 1, 512)) << rate;
        plugin->deactivate(plugin);
    }
}

// create, init, destroy with no activation; activation and processing cycles
// repeated; reset while processing and between runs.
TEST_F(ClapLifecycle, RepeatsActivationAndProcessingInTheOrdersAllowed)
{
    initialise();
    const std::vector<float> input = testSignal(256);
    std::vector<float> out(256);
    for (int activation = 0; activation < 3; ++activation) {
        // The second of the three activations runs at 96000. A rate can change only across a
        // deactivate, because an active instance refuses another activate.
        activate(activation == 1 ? 96000.0 : sampleRate);
        for (int run = 0; run < 2; ++run) {
            ASSERT_TRUE(plugin->start_processing(plugin));
            ASSERT_EQ(process(input.data(), out.data(), 128), CLAP_PROCESS_CONTINUE);
            // Reset falls between the two halves of the 256 samples, while processing, and again
            // after stop_processing while still active. Only the statuses are checked here.
            plugin->reset(plugin);
            ASSERT_EQ(process(input.data() + 128, out.data() + 128, 128), CLAP_PROCESS_CONTINUE);
            plugin->stop_processing(plugin);
            plugin->reset(plugin);
        }
        plugin->deactivate(plugin);
    }
}

// An activation starts afresh, and so does a reset: the same block after
// either sounds as it did from the first activation.
TEST_F(ClapLifecycle, ActivationAndResetEmptyTheFilter)
{
    initialise();
    // A normalised 0.3 is 20 * 1000^0.3, about 159 Hz, far from the default 1000 Hz. If a reset or
    // a new activation put the defaults back, the comparisons below would fail.
    addValue(cutoffId, 0.3);
    flush();
    activate();
    ASSERT_TRUE(plugin->start_processing(plugin));
    const std::vector<float> input = testSignal(300);
    const std::vector<float> first = run(input, 100);

    // These samples leave history in the filter; without them a reset that did nothing could still
    // pass.
    run(testSignal(77), 77);
    plugin->reset(plugin);
    EXPECT_EQ(run(input, 100), first) << "after reset";

    run(testSignal(50), 50);
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    activate();
    // Processing does not carry over from the last activation: a start while already started would
    // be refused.
    ASSERT_TRUE(plugin->start_processing(plugin));
    EXPECT_EQ(run(input, 100), first) << "after a new activation";
}

// A state loaded while active waits for the audio side; a reset, processing or
// not, settles the filter on it as an activation would, so the blocks after
// the reset sound as a fresh instance activated with that state.
TEST_F(ClapLifecycle, AResetSettlesTheFilterOnAStateThatWaits)
{
    const std::vector<unsigned char> state = blobOf(3000.0f, 4.0f);
    const std::vector<float> input = testSignal(300);
    initialise();
    // Loading before activation gives the reference, because no state is then left waiting when
    // the first block runs.
    ASSERT_TRUE(load(state));
    activate();
    ASSERT_TRUE(plugin->start_processing(plugin));
    // Comparing bits is stricter than comparing floats, where 0.0 equals -0.0.
    const std::vector<uint32_t> fresh = bitsOf(run(input, 100));

    for (bool processing : {true, false}) {
        SCOPED_TRACE(processing ? "reset while processing" : "reset while active and not processing");
        renew();
        initialise();
        activate();
        ASSERT_TRUE(plugin->start_processing(plugin));
        // The filter now holds history made with the defaults. The reset must drop that history
        // and also take up 3000 and 4; missing either would change the output.
        run(testSignal(77), 77);
        if (!processing)
            plugin->stop_processing(plugin);
        // The load has to come after activation and before the reset, with no block in between, or
        // a process call could take the state up first.
        ASSERT_TRUE(load(state));
        plugin->reset(plugin);
        if (!processing) {
            ASSERT_TRUE(plugin->start_processing(plugin));
        }
        EXPECT_EQ(bitsOf(run(input, 100)), fresh);
    }
}

TEST_F(ClapLifecycle, OffersItsFourExtensionsAndNoOther)
{
    initialise();
    struct Offered {
        const char* id;
        const void* table;
    };
    const Offered offered[] = {
        {"clap.params", &clapParamsTable},
        {"clap.state", &clapStateTable},
        {"clap.audio-ports", &clapAudioPortsTable},
        {"clap.latency", &clapLatencyTable},
    };
    // Tables are compared by address, so the plug-in must hand out these very objects, not copies
    // with equal contents.
    for (const Offered& o : offered)
        EXPECT_EQ(plugin->get_extension(plugin, o.id), o.table) << o.id;
    // The element type is spelled out because string literals and nullptr together give no common
    // type to deduce. A prefix such as clap.param and a longer id such as clap.paramsx must both
    // fail, so ids have to match whole.
    for (const char* id : std::initializer_list<const char*>{"clap.tail", "clap.render", "clap.gui", "clap.note-ports", "clap.params.draft/0",
                           "clap.state-context/2", "clap.param", "clap.paramsx", "", nullptr})
        EXPECT_EQ(plugin->get_extension(plugin, id), nullptr) << (id != nullptr ? id : "null");
    plugin->on_main_thread(plugin);  // nothing asked for, nothing done
}

TEST_F(ClapLifecycle, HasOneMonoInputAndOutputAsAnInPlacePairAndNoLatency)
{
    initialise();
    const clap_plugin_audio_ports_t& ports = clapAudioPortsTable;
    for (bool input : {true, false}) {
        SCOPED_TRACE(input ? "input" : "output");
        ASSERT_EQ(ports.count(plugin, input), 1u);
        clap_audio_port_info_t info;
        // Filling the struct with a nonzero byte keeps a field that get forgets from passing as 0:
        // an unwritten id would read 0x5a5a5a5a.
        std::memset(&info, 0x5a, sizeof info);
        ASSERT_TRUE(ports.get(plugin, 0, input, &info));
        EXPECT_EQ(info.id, 0u);
        EXPECT_STREQ(info.name, input ? "Input" : "Output");
        EXPECT_EQ(info.flags, CLAP_AUDIO_PORT_IS_MAIN) << "32-bit samples only";
        EXPECT_EQ(info.channel_count, 1u);
        EXPECT_STREQ(info.port_type, "mono");
        // Both ports have id 0, so each side naming 0 as its pair points at the other.
        EXPECT_EQ(info.in_place_pair, 0u) << "the other side's port";
        EXPECT_FALSE(ports.get(plugin, 1, input, &info));
        EXPECT_FALSE(ports.get(plugin, 0, input, nullptr));
    }
    EXPECT_EQ(clapLatencyTable.get(plugin), 0u);
    activate();
    EXPECT_EQ(clapLatencyTable.get(plugin), 0u);
}

}  // namespace
