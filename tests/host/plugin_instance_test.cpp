// An instance as the host library drives it, against the recording module: the
// calls of each step in the order hosts make them, the parameter changes each
// block is given, the state both ways, every failure taken down to nothing, and
// every reference given back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/plugin_instance.h"
#include "recording.h"

namespace {

// Packs two doubles into 16 bytes in the machine's own byte order: `first` in bytes 0 to 7,
// `second` in bytes 8 to 15. The state test reads them back as parameters 7 and 9, so
// stateOf(0.125, 0.75) stands for 0.125 on 7 and 0.75 on 9.
std::vector<unsigned char> stateOf(double first, double second)
{
    std::vector<unsigned char> bytes(16);
    std::memcpy(bytes.data(), &first, 8);
    std::memcpy(bytes.data() + 8, &second, 8);
    return bytes;
}

class HostVst3Instance : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body but still run TearDown.
    void SetUp() override
    {
        hostContextInit(context);
        std::string error;
        ASSERT_TRUE(pluginModuleOpen(module, Recording::bundle(), error)) << error;
        ASSERT_TRUE(pluginModuleFindClass(module, "Audio Module Class", "Fx", cid));
        // Drops the calls made by opening the module and finding the class, so that a test's first
        // takeCalls() begins with its own.
        recording.takeCalls();
    }
    void TearDown() override
    {
        pluginModuleClose(module);
        EXPECT_EQ(context.calls, 0) << "the context is only handed over";
    }

    // For tests that expect a failure or want to read the calls of creation: it leaves both the
    // result and the record to the caller, while the other overload asserts success and drops the
    // calls.
    bool create(PluginInstance& instance, std::string& error)
    {
        return instanceCreate(instance, module, cid, asUnknown(context), error);
    }
    void create(PluginInstance& instance)
    {
        std::string error;
        ASSERT_TRUE(create(instance, error)) << error;
        recording.takeCalls();
    }

    // Members are destroyed in reverse order, so `recording` outlives `module` and `context`, and
    // its record can still be written while they go.
    Recording recording;
    HostContext context{};
    PluginModule module;
    TUID cid{};
};

// The calls of one creation when the component and the controller are separate and both offer a
// connection point. The 16 is the size of the state taken from the component and passed on to the
// controller.
constexpr const char* wiring =
    "factory.createInstance component\n"
    "component.initialize\n"
    "factory.createInstance controller\n"
    "controller.initialize\n"
    "controller.setComponentHandler set\n"
    "component.connect\n"
    "controller.connect\n"
    "component.getState\n"
    "controller.setComponentState 16\n";

// The calls that undo `wiring`: the connection is cut while both objects are alive, then the
// controller goes before the component that was made first. An object that is its own controller
// has a shorter list, spelled out in its own test.
constexpr const char* takingDown =
    "component.disconnect\n"
    "controller.disconnect\n"
    "controller.terminate\n"
    "controller freed\n"
    "component.terminate\n"
    "component freed\n";

TEST_F(HostVst3Instance, IsWiredAsHostsWireItAndTakenDownToNothing)
{
    PluginInstance instance;
    std::string error;
    ASSERT_TRUE(create(instance, error)) << error;
    EXPECT_EQ(recording.takeCalls(), wiring);
    EXPECT_FALSE(instance.controllerIsComponent);
    EXPECT_EQ(recording.log().live, 2);
    // One reference is the instance's own and one is the controller's. The second has to be gone
    // after instanceDestroy, which is why the count is checked again for 1 below.
    EXPECT_EQ(instance.handler.refCount, 2) << "the controller holds the handler";

    instanceDestroy(instance);
    EXPECT_EQ(recording.takeCalls(), takingDown);
    EXPECT_EQ(recording.log().live, 0) << "every reference given back";
    EXPECT_EQ(instance.handler.refCount, 1);
    EXPECT_EQ(instance.component, nullptr);
    EXPECT_EQ(instance.controller, nullptr);
    instanceDestroy(instance);
    EXPECT_EQ(recording.takeCalls(), "") << "taken down once";
}

TEST_F(HostVst3Instance, AComponentThatIsItsOwnControllerIsInitialisedAndTerminatedOnce)
{
    recording.log().ownController = 1;
    // With no connection points offered, the expected list shows only what sharing one object
    // changes: no second createInstance or initialize, and no state carried from the object to
    // itself. The handler is still set.
    recording.log().connects = 0;
    PluginInstance instance;
    std::string error;
    ASSERT_TRUE(create(instance, error)) << error;
    EXPECT_TRUE(instance.controllerIsComponent);
    EXPECT_EQ(recording.takeCalls(), "factory.createInstance component\n"
                                     "component.initialize\n"
                                     "controller.setComponentHandler set\n");
    instanceDestroy(instance);
    EXPECT_EQ(recording.takeCalls(), "component.terminate\ncomponent freed\n");
    EXPECT_EQ(recording.log().live, 0);
}

// Half a connection is none: the host gives back the one end it was offered.
// A processor that gives no state leaves the controller on its own values.
TEST_F(HostVst3Instance, IsWiredWithWhatTheObjectsOffer)
{
    recording.log().connects = 2;
    std::strcpy(recording.log().refuse, "component.getState");
    PluginInstance instance;
    std::string error;
    ASSERT_TRUE(create(instance, error)) << error;
    // The component did offer its end, so a reference was taken and has to be released once the
    // controller offers none. The null here and the live count of 0 at the end check that
    // together.
    EXPECT_EQ(instance.componentPoint, nullptr);
    EXPECT_EQ(recording.takeCalls(), "factory.createInstance component\n"
                                     "component.initialize\n"
                                     "factory.createInstance controller\n"
                                     "controller.initialize\n"
                                     "controller.setComponentHandler set\n"
                                     "component.getState\n");
    instanceDestroy(instance);
    EXPECT_EQ(recording.log().live, 0) << "the end that was offered given back";
}

TEST_F(HostVst3Instance, IsActivatedRunAndRestartedWithEachBlocksChangesOnly)
{
    PluginInstance instance;
    create(instance);
    std::string error;
    ASSERT_TRUE(instanceActivate(instance, 44100.0, 256, kOffline, error)) << error;
    // The rate, block size and mode given above return in the setupProcessing line, where 2 is
    // kOffline. Setup and buses come before setActive, and setProcessing comes last.
    EXPECT_EQ(recording.takeCalls(), "processor.setBusArrangements 1 1\n"
                                     "processor.canProcessSampleSize 0\n"
                                     "processor.setupProcessing 44100 256 2 0\n"
                                     "component.activateBus audio in 0 1\n"
                                     "component.activateBus audio out 0 1\n"
                                     "component.setActive 1\n"
                                     "processor.setProcessing 1\n");

    // Points for two parameters, out of order and one replaced, and an edit the
    // controller sends through the handler.
    ASSERT_TRUE(instanceSetParameter(instance, 7, 0.25));
    // The last argument is the sample offset within the next block. Left out, as in the call
    // before, it is 0, which the process line below shows as 7@0.
    ASSERT_TRUE(instanceSetParameter(instance, 9, 0.5, 10));
    ASSERT_TRUE(instanceSetParameter(instance, 7, 0.75, 20));
    ASSERT_TRUE(instanceSetParameter(instance, 7, 0.125, 5));
    // Offset 20 already holds 0.75, so 0.875 takes its place instead of adding a point. Parameter
    // 7 ends with 0.25 at 0, 0.125 at 5 and 0.875 at 20, though 5 was set after 20.
    ASSERT_TRUE(instanceSetParameter(instance, 7, 0.875, 20));
    IComponentHandler* handler = asHandler(instance.handler);
    // This edit comes from the controller's side, so no setParamNormalized line follows for it. It
    // is queued for the processor at offset 0 and so comes ahead of the 0.5 set earlier at offset
    // 10.
    EXPECT_EQ(handler->vtbl->performEdit(handler, 9, 0.0625), kResultOk);
    EXPECT_EQ(recording.takeCalls(), "controller.setParamNormalized 7 0.25\n"
                                     "controller.setParamNormalized 9 0.5\n"
                                     "controller.setParamNormalized 7 0.75\n"
                                     "controller.setParamNormalized 7 0.125\n"
                                     "controller.setParamNormalized 7 0.875\n");
    // The controller knows no offsets: it holds whichever value was set last.
    EXPECT_EQ(instance.controller->vtbl->getParamNormalized(instance.controller, 7), 0.875);

    std::vector<float> input(64), output(64);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<float>(i) * 0.25f;
    EXPECT_EQ(instanceProcess(instance, input.data(), output.data(), 64), kResultOk);
    EXPECT_EQ(output, input);
    EXPECT_EQ(instanceProcess(instance, input.data(), output.data(), 64), kResultOk);
    // A block of no samples may come with null buffers, and it still reaches the processor.
    EXPECT_EQ(instanceProcess(instance, nullptr, nullptr, 0), kResultOk);
    EXPECT_EQ(recording.takeCalls(), "processor.process 64 2 7@0=0.25 7@5=0.125 7@20=0.875 9@0=0.0625 9@10=0.5\n"
                                     "processor.process 64 2\n"
                                     "processor.process 0 2\n")
        << "every point once, in offset order, and none again in the next block";

    // Restarting stops in the reverse order of starting and starts again without repeating the bus
    // arrangement, setup or bus activation.
    instanceRestart(instance);
    EXPECT_EQ(recording.takeCalls(), "processor.setProcessing 0\n"
                                     "component.setActive 0\n"
                                     "component.setActive 1\n"
                                     "processor.setProcessing 1\n");
    // Destroyed while still active, so processing has to stop and the component be deactivated
    // before the usual taking down.
    instanceDestroy(instance);
    EXPECT_EQ(recording.takeCalls(), std::string("processor.setProcessing 0\ncomponent.setActive 0\n") + takingDown);
}

TEST_F(HostVst3Instance, AStateGoesToTheProcessorAndThenTheController)
{
    PluginInstance instance;
    create(instance);
    std::string error;
    std::vector<unsigned char> state;
    ASSERT_TRUE(instanceGetState(instance, state, error)) << error;
    EXPECT_EQ(state, stateOf(0.5, 0.25)) << "the defaults";

    ASSERT_TRUE(instanceSetState(instance, stateOf(0.125, 0.75), error)) << error;
    // The getState line belongs to the read above. The same 16 bytes then go to the component
    // first and to the controller second.
    EXPECT_EQ(recording.takeCalls(), "component.getState\ncomponent.setState 16\ncontroller.setComponentState 16\n");
    EXPECT_EQ(instance.controller->vtbl->getParamNormalized(instance.controller, 7), 0.125);
    EXPECT_EQ(instance.controller->vtbl->getParamNormalized(instance.controller, 9), 0.75);
    ASSERT_TRUE(instanceGetState(instance, state, error)) << error;
    EXPECT_EQ(state, stateOf(0.125, 0.75));

    // Four bytes cannot hold the two doubles of a state, so the component itself refuses it with
    // no refusal set in the record.
    const std::vector<unsigned char> shortState(4, 0);
    EXPECT_FALSE(instanceSetState(instance, shortState, error));
    EXPECT_EQ(error, "the plug-in refused the state");
    // takeCalls() reads only `length` characters, so setting it to 0 is enough to forget the calls
    // so far.
    recording.log().length = 0;
    std::strcpy(recording.log().refuse, "component.getState");
    EXPECT_FALSE(instanceGetState(instance, state, error));
    EXPECT_EQ(error, "the plug-in gave no state");
    recording.takeCalls();
    EXPECT_FALSE(instanceSetState(instance, shortState, error));
    EXPECT_EQ(recording.takeCalls(), "component.setState 4\n") << "the controller is told only an accepted state";
    instanceDestroy(instance);
}

// A step the plug-in refuses: the reason, and nothing left behind.
TEST_F(HostVst3Instance, AStepThePlugInRefusesIsToldAndLeavesNothing)
{
    // `refused` goes into the record as the call or interface to deny. `atCreation` tells whether
    // instanceCreate is already the one to fail; otherwise creation succeeds and instanceActivate
    // fails. `reason` is the whole error text.
    struct Case {
        const char* refused;
        bool atCreation;
        const char* reason;
    };
    const Case cases[] = {
        {"factory.createInstance component", true, "the factory made no processor of the audio effect class"},
        {"component.IAudioProcessor", true, "the audio effect is no audio processor"},
        {"component.initialize", true, "the processor refused to initialize"},
        {"factory.createInstance controller", true, "the audio effect has no edit controller that would start"},
        {"controller.initialize", true, "the audio effect has no edit controller that would start"},
        {"processor.setBusArrangements", false, "the audio effect does not take mono input and output"},
        {"processor.canProcessSampleSize", false, "the audio effect does not process 32-bit samples"},
        {"processor.setupProcessing", false, "the audio effect refused to process at this sample rate and block size"},
        {"component.activateBus", false, "the audio effect refused to activate its audio buses"},
        {"component.setActive", false, "the audio effect refused to activate"},
    };
    for (const Case& c : cases) {
        std::strcpy(recording.log().refuse, c.refused);
        PluginInstance instance;
        std::string error;
        const bool created = create(instance, error);
        EXPECT_EQ(created, !c.atCreation) << c.refused;
        if (created) {
            EXPECT_FALSE(instanceActivate(instance, 48000.0, 512, kRealtime, error)) << c.refused;
            EXPECT_FALSE(instance.active) << c.refused;
            // Drops the calls of creation and of the failed activation, so that only the taking
            // down is compared.
            recording.takeCalls();
            instanceDestroy(instance);
            EXPECT_EQ(recording.takeCalls(), takingDown) << c.refused << ": never deactivated, as never active";
        }
        EXPECT_EQ(error, c.reason) << c.refused;
        // For the creation cases nothing has called instanceDestroy, so a count of 0 means that
        // instanceCreate itself released what it had made before the refusal.
        EXPECT_EQ(recording.log().live, 0) << c.refused;
        EXPECT_EQ(instance.component, nullptr) << c.refused;
    }
}

TEST_F(HostVst3Instance, AnInstanceCanBeMadeAgainAndIsTakenDownBeforeItIs)
{
    PluginInstance instance;
    create(instance);
    instanceDestroy(instance);
    create(instance);
    EXPECT_EQ(recording.log().live, 2);
    std::string error;
    // Creating over a live instance: the record must show the whole of `takingDown` before
    // `wiring` begins, and the live count stays at 2 instead of rising to 4.
    ASSERT_TRUE(create(instance, error)) << error;
    EXPECT_EQ(recording.takeCalls(), std::string(takingDown) + wiring) << "the live one taken down first";
    EXPECT_EQ(recording.log().live, 2);
    instanceDestroy(instance);
    EXPECT_EQ(recording.log().live, 0);
}

}  // namespace
