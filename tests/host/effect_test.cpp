// The effect interface over the VST3 format, against the recording module: the
// plug-in's description, its parameters with their conversions and texts, values
// that reach the next block at their offsets, processing, state, and the module
// closed with the effect.
#include <gtest/gtest.h>

#include <cstring>

#include "host/effect.h"
#include "recording.h"

namespace {

// Runs the host's effect interface against a recording VST3 module that logs the calls it receives
// and can be told to refuse one by name. Each test starts with the module opened as an Effect,
// makes instances from it, and checks both what the interface returns and what the module logged.
// The effect is declared after the recording, so it is destroyed first and the recording is still
// there while the module closes. Instances are locals of the test bodies and are gone before
// either.
class HostEffect : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        effect = openEffect(Recording::bundle(), error);
        ASSERT_NE(effect, nullptr) << error;
    }

    // ASSERT_NE cannot be used in a function that returns a value, so a failure here is only
    // recorded and null still comes back. Callers assert on the result before using it.
    std::unique_ptr<EffectInstance> instantiate()
    {
        std::string error;
        std::unique_ptr<EffectInstance> instance = effect->instantiate(error);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    Recording recording;
    std::unique_ptr<Effect> effect;
};

TEST_F(HostEffect, TellsWhatThePlugInIsAndWhoMadeIt)
{
    EXPECT_STREQ(effect->format(), "VST3");
    EXPECT_EQ(effect->about().name, "Recorder") << "the class found for sub-category Fx";
    EXPECT_EQ(effect->about().vendor, "Recording vendor");
    EXPECT_EQ(effect->about().version, "2.5.1");
}

TEST_F(HostEffect, ListsTheParametersAsTheControllerReportsThem)
{
    const auto instance = instantiate();
    ASSERT_NE(instance, nullptr);
    const std::vector<EffectParameter>& parameters = instance->parameters();
    ASSERT_EQ(parameters.size(), 2u);
    // The second title and unit are UTF-8 bytes. The literal is split before the "e" because a hex
    // escape takes in every hex digit that follows, and "e" is one.
    const EffectParameter expected[] = {
        {7, "Gain", "dB", -24.0, 24.0, 0.0, 0},
        {9, "Gr\xC3\xB6\xC3\x9F" "e", "k\xCE\xA9", 0.0, 4.0, 1.0, 4},
    };
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(parameters[i].id, expected[i].id);
        EXPECT_EQ(parameters[i].title, expected[i].title);
        EXPECT_EQ(parameters[i].unit, expected[i].unit);
        EXPECT_EQ(parameters[i].lowest, expected[i].lowest);
        EXPECT_EQ(parameters[i].highest, expected[i].highest);
        EXPECT_EQ(parameters[i].defaultPlain, expected[i].defaultPlain);
        EXPECT_EQ(parameters[i].steps, expected[i].steps);
    }
}

TEST_F(HostEffect, ConvertsAndShowsValuesAsThePlugInDoes)
{
    const auto instance = instantiate();
    ASSERT_NE(instance, nullptr);
    // Gain runs from -24 to 24, so 12 gives (12 + 24) / 48 = 0.75, and 48 gives 72 / 48 = 1.5,
    // unclamped. Back the other way, 0.25 is -24 + 12 = -12 dB.
    EXPECT_EQ(instance->normalizedOf(7, 12.0), 0.75);
    EXPECT_EQ(instance->normalizedOf(7, 48.0), 1.5) << "outside the range, outside 0 to 1";
    EXPECT_EQ(instance->plainOf(9, 0.5), 2.0);
    EXPECT_EQ(instance->valueText(7, 0.25), std::optional<std::string>("-12.00 dB"));
    EXPECT_EQ(instance->valueText(9, 1.0), std::optional<std::string>("4.00 k\xCE\xA9"));
    EXPECT_EQ(instance->valueText(99, 0.5), std::nullopt);
    // The default of 0 dB lies midway in the range, hence 0.5 normalised.
    EXPECT_EQ(instance->value(7), 0.5);
}

TEST_F(HostEffect, AValueSetReachesTheNextBlockAtItsOffset)
{
    const auto instance = instantiate();
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->offsetsCarried());
    EXPECT_TRUE(instance->setParameter(7, 0.25));  // before activation: waits for the first block
    std::string error;
    ASSERT_TRUE(instance->activate(96000.0, 64, ProcessMode::realtime, error)) << error;
    EXPECT_TRUE(instance->setParameter(9, 0.5, 16));
    EXPECT_FALSE(instance->setParameter(99, 0.5)) << "no such parameter";
    EXPECT_FALSE(instance->setParameter(7, 0.5, -1)) << "no such offset";
    EXPECT_EQ(instance->value(7), 0.25) << "held from the moment it is set";
    // Drops the calls logged by the activation, so the next comparison sees the blocks alone.
    recording.takeCalls();

    std::vector<float> input(32, 0.5f), output(32);
    ASSERT_TRUE(instance->process(input.data(), output.data(), 32));
    EXPECT_EQ(output, input);
    // An empty block with no changes shows that the values went out once, with the block before
    // it.
    ASSERT_TRUE(instance->process(nullptr, nullptr, 0));
    // The value set before activation arrives at offset 0, the other at its own 16, and the two
    // refused sets leave no trace.
    EXPECT_EQ(recording.takeCalls(), "processor.process 32 0 7@0=0.25 9@16=0.5\nprocessor.process 0 0\n");

    // Order matters here: processing stops before the component is deactivated, and starts again
    // only after it is active.
    instance->restart();
    EXPECT_EQ(recording.takeCalls(), "processor.setProcessing 0\ncomponent.setActive 0\n"
                                     "component.setActive 1\nprocessor.setProcessing 1\n");
    std::strcpy(recording.log().refuse, "processor.process");
    EXPECT_FALSE(instance->process(input.data(), output.data(), 32)) << "a block the plug-in fails";
}

TEST_F(HostEffect, AStateSavedByOneInstanceRestoresAnother)
{
    const auto first = instantiate();
    const auto second = instantiate();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->hasState());
    std::string error;
    ASSERT_TRUE(first->activate(48000.0, 64, ProcessMode::offline, error)) << error;
    first->setParameter(7, 0.125);
    first->setParameter(9, 1.0);
    // A block of no samples hands both values to the processor, so that the state saved next can
    // hold them.
    ASSERT_TRUE(first->process(nullptr, nullptr, 0));
    std::vector<unsigned char> state;
    ASSERT_TRUE(first->saveState(state, error)) << error;
    EXPECT_EQ(second->value(7), 0.5) << "instances are apart";

    ASSERT_TRUE(second->loadState(state, error)) << error;
    EXPECT_EQ(second->value(7), 0.125);
    EXPECT_EQ(second->value(9), 1.0);
    EXPECT_FALSE(second->loadState({1, 2, 3}, error));
    EXPECT_EQ(error, "the plug-in refused the state");
}

TEST_F(HostEffect, AnInstanceThePlugInCannotMakeIsNullWithTheReason)
{
    // Set after SetUp has opened the module, so only the making of the instance fails; the live
    // count then shows that nothing half-made stays behind.
    std::strcpy(recording.log().refuse, "component.initialize");
    std::string error;
    EXPECT_EQ(effect->instantiate(error), nullptr);
    EXPECT_EQ(error, "the processor refused to initialize");
    EXPECT_EQ(recording.log().live, 0);
}

TEST_F(HostEffect, OpensABundleByAnyNameOfItAndClosesItWithTheEffect)
{
    // The bundle directory, the same with a trailing slash, and the file itself.
    const std::string names[] = {Recording::bundle(), std::string(Recording::bundle()) + "/", Recording::file()};
    for (const std::string& name : names) {
        std::string error;
        std::unique_ptr<Effect> other = openEffect(name, error);
        ASSERT_NE(other, nullptr) << name << ": " << error;
        EXPECT_EQ(other->about().name, "Recorder") << name;
    }
    // Each effect opened in the loop has closed by the end of its pass, so the fixture's own is
    // the last one holding the module; entries and exits can balance only after this reset.
    effect.reset();
    EXPECT_EQ(recording.log().exits, recording.log().entries) << "every open closed";
    EXPECT_EQ(recording.log().live, 0);

    std::string error;
    EXPECT_EQ(openEffect("no/such/plug-in.vst3", error), nullptr);
    EXPECT_EQ(error, "no such file");
}

}  // namespace
