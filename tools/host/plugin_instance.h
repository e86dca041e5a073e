// One instance of an audio effect as a host drives it, with one mono input and
// one mono output of 32-bit samples: the processor and its controller created
// through the factory and initialised, connected where both offer it, the
// controller told the processor's state, set up and activated, run block by
// block with the parameter changes the host gathered for each block, and taken
// down in the order hosts take them down.
//
// Every operation runs on the thread that drives the instance; an instance is
// never moved once made (the plug-in holds pointers to its handler).
#pragma once

#include <string>
#include <vector>

#include "host/host_context.h"
#include "host/param_changes.h"
#include "host/plugin_module.h"
#include "vst3/component.h"
#include "vst3/connection.h"
#include "vst3/controller.h"

struct PluginInstance {
    PluginInstance() = default;
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    // The controller class the component names, or the component itself when it
    // is its own controller.
    IEditController* controller = nullptr;
    bool controllerIsComponent = false;
    // The two ends of the connection between processor and controller; null
    // when either does not offer one (this plug-in does not).
    IConnectionPoint* componentPoint = nullptr;
    IConnectionPoint* controllerPoint = nullptr;
    HostHandler handler{};
    // The changes for the next block: parameters the host sets and edits from
    // the controller.
    HostParamChanges changes{};
    int32 processMode = kRealtime;
    bool active = false;
};

// Creates and initialises the processor of class cid and its controller, sets the
// handler, connects them and gives the controller the processor's state. An
// instance that is live is taken down first. False, with the reason in error,
// when any step fails; the instance is then taken down.
bool instanceCreate(PluginInstance& instance, const PluginModule& module, const char* cid, FUnknown* context,
                    std::string& error);
// Takes the instance down: processing off, deactivation, disconnection,
// termination, release; the controller first, as it was made last. Every
// reference the instance took is given back. Does nothing to an instance taken
// down already (or never made); the instance can then be created again.
void instanceDestroy(PluginInstance& instance);

// A state the processor wrote, restored into the processor and the controller.
bool instanceSetState(PluginInstance& instance, const std::vector<unsigned char>& state, std::string& error);
bool instanceGetState(PluginInstance& instance, std::vector<unsigned char>& state, std::string& error);

// Mono in, mono out, 32-bit samples, blocks of up to maxBlock samples at
// sampleRate; then the activation and the start of processing.
bool instanceActivate(PluginInstance& instance, double sampleRate, int32 maxBlock, int32 processMode,
                      std::string& error);
// Processing off and deactivation, then activation and processing on again: the
// plug-in starts afresh, from the parameters it holds.
void instanceRestart(PluginInstance& instance);

// Sets a parameter as a host does when a user sets it: in the controller, and
// for the processor as a point in the next block, at offset (0: its start).
// False when the next block's changes have no room for another parameter.
bool instanceSetParameter(PluginInstance& instance, ParamID id, ParamValue normalized, int32 offset = 0);
// One block of count samples (0 flushes the parameter changes alone) from input
// into output, with the changes gathered since the last block; the changes are
// then emptied.
tresult instanceProcess(PluginInstance& instance, const float* input, float* output, int32 count);

// The lower steps, for a host that drives a processor of its own: the bus,
// sample-size and setup negotiation for mono 32-bit processing; and one process
// call on mono buffers with the block's input parameter changes (may be null).
bool processorSetUpMono(IComponent* component, IAudioProcessor* processor, double sampleRate, int32 maxBlock,
                        int32 processMode, std::string& error);
tresult processorProcessMono(IAudioProcessor* processor, const float* input, float* output, int32 count,
                             IParameterChanges* changes, int32 processMode = kRealtime);
// The process data of such a call, one bus each way, for a host that makes the
// call itself (or passes other buses in their place).
ProcessData processDataMono(AudioBusBuffers* input, AudioBusBuffers* output, int32 count,
                            IParameterChanges* changes, int32 processMode = kRealtime);
