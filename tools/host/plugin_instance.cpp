/*
 * Runs one VST3 audio effect as a host does, from creation to teardown. instanceCreate makes the
 * component, its processor interface and its controller, installs the component handler, connects
 * the two halves and passes the processor's state to the controller. instanceActivate then sets up
 * mono 32-bit processing, after which instanceProcess may run blocks. Parameter changes gather in
 * instance.changes and go out with the next block. instanceDestroy undoes whatever has been built
 * so far, which lets each failure during creation end in the same call.
 */
#include "host/plugin_instance.h"

#include "host/host_stream.h"

static bool fail(PluginInstance& instance, std::string& error, const char* reason)
{
    // instanceDestroy tests each pointer, so it copes with an instance built only part of the way.
    instanceDestroy(instance);
    error = reason;
    return false;
}

// The controller the component names, created and initialised, or the
// component itself when it is its own controller.
static IEditController* controllerOf(PluginInstance& instance, const PluginModule& module, FUnknown* context)
{
    IComponent* component = instance.component;
    TUID cid{};
    // Anything but kResultOk means the component has no separate controller class. The flag also
    // decides later whether the controller is terminated and whether it is sent the component's
    // state.
    instance.controllerIsComponent = component->vtbl->getControllerClassId(component, cid) != kResultOk;
    // Initialising the component has already covered this controller, so it is not initialised a
    // second time.
    if (instance.controllerIsComponent)
        return queryInterface<IEditController>(component, kIEditControllerIid);
    auto* controller = pluginModuleCreate<IEditController>(module, cid, kIEditControllerIid);
    if (controller != nullptr && controller->vtbl->initialize(controller, context) != kResultOk) {
        // A controller that refused to initialize is released without terminate. The null returned
        // keeps instanceDestroy from touching it again.
        controller->vtbl->release(controller);
        return nullptr;
    }
    return controller;
}

static void connect(PluginInstance& instance)
{
    instance.componentPoint = queryInterface<IConnectionPoint>(instance.component, kIConnectionPointIid);
    instance.controllerPoint = queryInterface<IConnectionPoint>(instance.controller, kIConnectionPointIid);
    // Each side is told of the other only when both offer a connection point.
    if (instance.componentPoint != nullptr && instance.controllerPoint != nullptr) {
        instance.componentPoint->vtbl->connect(instance.componentPoint, instance.controllerPoint);
        instance.controllerPoint->vtbl->connect(instance.controllerPoint, instance.componentPoint);
        return;
    }
    // Where one side lacks a connection point, the other's is released too. Both pointers are thus
    // set or both null, which lets disconnect test just one of them.
    for (IConnectionPoint** point : {&instance.componentPoint, &instance.controllerPoint}) {
        if (*point != nullptr)
            (*point)->vtbl->release(*point);
        *point = nullptr;
    }
}

static void disconnect(PluginInstance& instance)
{
    if (instance.componentPoint == nullptr)
        return;
    // Both sides let go of each other before either reference is released, so neither is left
    // holding a peer that may be gone.
    instance.componentPoint->vtbl->disconnect(instance.componentPoint, instance.controllerPoint);
    instance.controllerPoint->vtbl->disconnect(instance.controllerPoint, instance.componentPoint);
    instance.componentPoint->vtbl->release(instance.componentPoint);
    instance.controllerPoint->vtbl->release(instance.controllerPoint);
    instance.componentPoint = instance.controllerPoint = nullptr;
}

// The controller learns the processor's state as hosts tell it, through
// setComponentState; a processor that writes no state leaves it as it is.
static void syncController(PluginInstance& instance)
{
    // A component that is its own controller already knows its state.
    if (instance.controllerIsComponent)
        return;
    HostStream stream;
    hostStreamInit(stream);
    if (instance.component->vtbl->getState(instance.component, asStream(stream)) != kResultOk)
        return;
    // Writing left the position at the end of the state; without this the controller would start
    // reading there and find nothing.
    stream.position = 0;
    instance.controller->vtbl->setComponentState(instance.controller, asStream(stream));
}

bool instanceCreate(PluginInstance& instance, const PluginModule& module, const char* cid, FUnknown* context,
                    std::string& error)
{
    // Lets a record already in use be filled again: the earlier plug-in is taken down first.
    instanceDestroy(instance);
    instance.component = pluginModuleCreate<IComponent>(module, cid, kIComponentIid);
    if (instance.component == nullptr)
        return fail(instance, error, "the factory made no processor of the audio effect class");
    instance.processor = queryInterface<IAudioProcessor>(instance.component, kIAudioProcessorIid);
    if (instance.processor == nullptr)
        return fail(instance, error, "the audio effect is no audio processor");
    if (instance.component->vtbl->initialize(instance.component, context) != kResultOk)
        return fail(instance, error, "the processor refused to initialize");
    instance.controller = controllerOf(instance, module, context);
    if (instance.controller == nullptr)
        return fail(instance, error, "the audio effect has no edit controller that would start");

    // The changes get one queue for each parameter the controller reports. They must be ready
    // before the handler, which is given their address; the instance therefore has to stay in
    // place while the controller holds that handler.
    hostChangesInit(instance.changes, instance.controller->vtbl->getParameterCount(instance.controller));
    hostHandlerInit(instance.handler, &instance.changes);
    instance.controller->vtbl->setComponentHandler(instance.controller, asHandler(instance.handler));
    connect(instance);
    // Comes after the handler and the connection, so the controller has both when the state
    // reaches it.
    syncController(instance);
    return true;
}

void instanceDestroy(PluginInstance& instance)
{
    // Teardown runs against the order of setup: processing, activity, connection, controller,
    // component. Each part is cleared once it is gone, so a second call finds nothing to do.
    if (instance.active) {
        instance.processor->vtbl->setProcessing(instance.processor, 0);
        instance.component->vtbl->setActive(instance.component, 0);
        instance.active = false;
    }
    disconnect(instance);
    if (instance.controller != nullptr) {
        if (!instance.controllerIsComponent)  // else the component's terminate below serves both
            instance.controller->vtbl->terminate(instance.controller);
        instance.controller->vtbl->release(instance.controller);
        instance.controller = nullptr;
    }
    // Without a processor interface the component was never initialised, so it is released below
    // but not terminated.
    if (instance.processor != nullptr) {
        instance.component->vtbl->terminate(instance.component);
        instance.processor->vtbl->release(instance.processor);
        instance.processor = nullptr;
    }
    if (instance.component != nullptr) {
        instance.component->vtbl->release(instance.component);
        instance.component = nullptr;
    }
}

bool instanceSetState(PluginInstance& instance, const std::vector<unsigned char>& state, std::string& error)
{
    HostStream stream;
    hostStreamInit(stream, state);
    // The component goes first; if it refuses, the controller is not given a state the processor
    // does not have.
    if (instance.component->vtbl->setState(instance.component, asStream(stream)) != kResultOk) {
        error = "the plug-in refused the state";
        return false;
    }
    if (!instance.controllerIsComponent) {
        // The component has read from the stream, so it is set up again from the same bytes. The
        // controller's answer is not looked at: true means that the component took the state.
        hostStreamInit(stream, state);
        instance.controller->vtbl->setComponentState(instance.controller, asStream(stream));
    }
    return true;
}

bool instanceGetState(PluginInstance& instance, std::vector<unsigned char>& state, std::string& error)
{
    HostStream stream;
    hostStreamInit(stream);
    if (instance.component->vtbl->getState(instance.component, asStream(stream)) != kResultOk) {
        error = "the plug-in gave no state";
        return false;
    }
    // The caller's vector is replaced only on success; the local stream is finished with, so its
    // bytes can be moved out.
    state = std::move(stream.bytes);
    return true;
}

bool processorSetUpMono(IComponent* component, IAudioProcessor* processor, double sampleRate, int32 maxBlock,
                        int32 processMode, std::string& error)
{
    // One arrangement serves both directions: one input bus and one output bus, each with a single
    // speaker.
    SpeakerArrangement mono = kSpeakerM;
    if (processor->vtbl->setBusArrangements(processor, &mono, 1, &mono, 1) != kResultOk) {
        error = "the audio effect does not take mono input and output";
        return false;
    }
    if (processor->vtbl->canProcessSampleSize(processor, kSample32) != kResultOk) {
        error = "the audio effect does not process 32-bit samples";
        return false;
    }
    // VST3 wants the setup while the component is inactive, so instanceActivate calls this
    // function before setActive. maxBlock is the largest sample count a later block may have.
    ProcessSetup setup{processMode, kSample32, maxBlock, sampleRate};
    if (processor->vtbl->setupProcessing(processor, &setup) != kResultOk) {
        error = "the audio effect refused to process at this sample rate and block size";
        return false;
    }
    // Bus 0 in each direction is switched on explicitly, as VST3 leaves activating the buses to
    // the host.
    if (component->vtbl->activateBus(component, kAudio, kInput, 0, 1) != kResultOk ||
        component->vtbl->activateBus(component, kAudio, kOutput, 0, 1) != kResultOk) {
        error = "the audio effect refused to activate its audio buses";
        return false;
    }
    return true;
}

bool instanceActivate(PluginInstance& instance, double sampleRate, int32 maxBlock, int32 processMode,
                      std::string& error)
{
    if (!processorSetUpMono(instance.component, instance.processor, sampleRate, maxBlock, processMode, error))
        return false;
    if (instance.component->vtbl->setActive(instance.component, 1) != kResultOk) {
        error = "the audio effect refused to activate";
        return false;
    }
    instance.processor->vtbl->setProcessing(instance.processor, 1);  // hosts call it; the answer binds nothing
    // Stored for instanceProcess, which must pass the mode that was set up here. The active flag
    // is set last, so a refused activation does not make instanceDestroy stop processing that
    // never began.
    instance.processMode = processMode;
    instance.active = true;
    return true;
}

void instanceRestart(PluginInstance& instance)
{
    // Stops and starts in mirrored order: processing off before the component, on after it. The
    // setup and the bus activation are not repeated, so this needs an instance that
    // instanceActivate has already started.
    instance.processor->vtbl->setProcessing(instance.processor, 0);
    instance.component->vtbl->setActive(instance.component, 0);
    instance.component->vtbl->setActive(instance.component, 1);
    instance.processor->vtbl->setProcessing(instance.processor, 1);
}

bool instanceSetParameter(PluginInstance& instance, ParamID id, ParamValue normalized, int32 offset)
{
    // The two halves learn the value separately: the controller at once, the processor from the
    // queue when the next block runs. The offset counts samples from that block's start. On false
    // the controller already has the value, but the processor will not receive it.
    instance.controller->vtbl->setParamNormalized(instance.controller, id, normalized);
    return hostChangesAddPoint(instance.changes, id, offset, normalized);
}

ProcessData processDataMono(AudioBusBuffers* input, AudioBusBuffers* output, int32 count,
                            IParameterChanges* changes, int32 processMode)
{
    // Members not set below stay zero or null, so whatever else the record can carry is marked as
    // absent.
    ProcessData data{};
    data.processMode = processMode;
    data.symbolicSampleSize = kSample32;
    data.numSamples = count;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = input;
    data.outputs = output;
    data.inputParameterChanges = changes;
    return data;
}

tresult processorProcessMono(IAudioProcessor* processor, const float* input, float* output, int32 count,
                             IParameterChanges* changes, int32 processMode)
{
    // The plug-in reads the input and writes the output; the standard's record
    // has one pointer type for both.
    float* in = const_cast<float*>(input);
    AudioBusBuffers inBus{};
    inBus.numChannels = 1;
    // VST3 expects an array of channel pointers; with one channel, the address of a single pointer
    // will do. It points at a local, so the record is good only during this call.
    inBus.channelBuffers32 = &in;
    AudioBusBuffers outBus{};
    outBus.numChannels = 1;
    outBus.channelBuffers32 = &output;
    ProcessData data = processDataMono(&inBus, &outBus, count, changes, processMode);
    return processor->vtbl->process(processor, &data);
}

tresult instanceProcess(PluginInstance& instance, const float* input, float* output, int32 count)
{
    float none = 0.0f;  // a flush of no samples still names a channel of each bus
    const tresult result = processorProcessMono(instance.processor, input != nullptr ? input : &none,
                                                output != nullptr ? output : &none, count,
                                                asChanges(instance.changes), instance.processMode);
    // Cleared whatever the result, so the same points are not sent again with the next block.
    hostChangesClear(instance.changes);
    return result;
}
