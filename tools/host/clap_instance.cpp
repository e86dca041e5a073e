/*
 * Drives one plug-in through its lifecycle and notes in the instance's flags how far it got, so
 * that teardown undoes just the steps that succeeded. Create comes first, then activate, which
 * processing needs; values and state can be reached once create has succeeded. Parameter events
 * gather in the instance until a block or a flush hands them over and empties the list. State
 * passes through a byte stream that lives for one call.
 */
#include "host/clap_instance.h"

#include <cmath>
#include <limits>

#include "clap/ext/audio_ports.h"

// Serves create, whose failures leave no plug-in behind. A failed activate does not come here and
// leaves the plug-in in place.
static bool fail(ClapInstance& instance, std::string& error, const char* reason)
{
    clapInstanceDestroy(instance);
    error = reason;
    return false;
}

// The cast is unchecked, so Extension must be the type that belongs to id. The result is null when
// the plug-in does not offer it.
template <class Extension>
static const Extension* extensionOf(const clap_plugin_t* plugin, const char* id)
{
    return static_cast<const Extension*>(plugin->get_extension(plugin, id));
}

// One main port of one channel on each side.
static bool isMonoEffect(const clap_plugin_t* plugin)
{
    const auto* ports = extensionOf<clap_plugin_audio_ports_t>(plugin, CLAP_EXT_AUDIO_PORTS);
    if (ports == nullptr)
        return false;
    for (bool input : {true, false}) {
        clap_audio_port_info_t info{};
        // count is tested first, so get is asked for port 0 just when it is the one port. A second
        // port, such as a side chain, or a stereo port is refused.
        if (ports->count(plugin, input) != 1 || !ports->get(plugin, 0, input, &info) || info.channel_count != 1)
            return false;
    }
    return true;
}

bool clapInstanceCreate(ClapInstance& instance, const ClapModule& module, const std::string& id,
                        std::string& error)
{
    // The plug-in may call the host from init on, so the host record must be filled in before.
    clapHostInit(instance.host);
    clapEventsInit(instance.events);
    clapEventSinkInit(instance.sink);
    const clap_plugin_factory_t* factory = module.factory;
    instance.plugin = factory->create_plugin(factory, &instance.host.host, id.c_str());
    if (instance.plugin == nullptr)
        return fail(instance, error, "the factory made no plug-in of that id");
    if (!instance.plugin->init(instance.plugin))
        return fail(instance, error, "the plug-in refused to initialise");
    instance.initialised = true;
    // CLAP forbids get_extension before init.
    instance.params = extensionOf<clap_plugin_params_t>(instance.plugin, CLAP_EXT_PARAMS);
    instance.state = extensionOf<clap_plugin_state_t>(instance.plugin, CLAP_EXT_STATE);
    // The other functions call through both pointers without a check and rely on this one.
    if (instance.params == nullptr || instance.state == nullptr)
        return fail(instance, error, "the plug-in has no parameters or no state");
    if (!isMonoEffect(instance.plugin))
        return fail(instance, error, "the plug-in has no mono input and output");
    return true;
}

void clapInstanceDestroy(ClapInstance& instance)
{
    // Clearing the pointer below makes a second call return here, so destroying after a failed
    // create does nothing.
    const clap_plugin_t* plugin = instance.plugin;
    if (plugin == nullptr)
        return;
    if (instance.processing)
        plugin->stop_processing(plugin);
    if (instance.active)
        plugin->deactivate(plugin);
    plugin->destroy(plugin);
    instance.plugin = nullptr;
    instance.params = nullptr;
    instance.state = nullptr;
    instance.initialised = instance.active = instance.processing = false;
}

bool clapInstanceActivate(ClapInstance& instance, double sampleRate, uint32_t maxBlock, std::string& error)
{
    const clap_plugin_t* plugin = instance.plugin;
    if (!plugin->activate(plugin, sampleRate, 1, maxBlock)) {
        error = "the plug-in refused to activate at this sample rate and block size";
        return false;
    }
    instance.active = true;
    if (!plugin->start_processing(plugin)) {
        error = "the plug-in refused to start processing";
        // active stays set after a refused start, so a later destroy or restart still deactivates.
        return false;
    }
    instance.processing = true;
    return true;
}

bool clapInstanceRestart(ClapInstance& instance, double sampleRate, uint32_t maxBlock, std::string& error)
{
    const clap_plugin_t* plugin = instance.plugin;
    if (instance.processing)
        plugin->stop_processing(plugin);
    if (instance.active)
        plugin->deactivate(plugin);
    // Events still waiting, and steadyTime, carry over the restart.
    instance.processing = instance.active = false;
    return clapInstanceActivate(instance, sampleRate, maxBlock, error);
}

void clapInstanceSetParameter(ClapInstance& instance, clap_id id, double value, uint32_t time)
{
    clapEventsAddParamValue(instance.events, id, value, time);
}

clap_process_status clapInstanceProcess(ClapInstance& instance, const float* input, float* output, uint32_t count)
{
    // The plug-in reads the input and writes the output; the standard's record
    // has one pointer type for both.
    float* in = const_cast<float*>(input);
    // data32 is an array of channel pointers; with one channel, the address of the pointer itself
    // serves as that array.
    clap_audio_buffer_t inPort{.data32 = &in, .data64 = nullptr, .channel_count = 1, .latency = 0, .constant_mask = 0};
    clap_audio_buffer_t outPort{.data32 = &output, .data64 = nullptr, .channel_count = 1, .latency = 0,
                                .constant_mask = 0};
    const clap_process_t process{
        .steady_time = instance.steadyTime,
        .frames_count = count,
        .transport = nullptr,
        .audio_inputs = &inPort,
        .audio_outputs = &outPort,
        .audio_inputs_count = 1,
        .audio_outputs_count = 1,
        .in_events = &instance.events.list,
        .out_events = &instance.sink.list,
    };
    const clap_process_status status = instance.plugin->process(instance.plugin, &process);
    // Three blocks of 64 frames are thus told the times 0, 64 and 128.
    instance.steadyTime += count;
    // The plug-in reads the list during process, so it is emptied afterwards, whatever the status,
    // and no event is delivered twice.
    clapEventsClear(instance.events);
    return status;
}

void clapInstanceFlush(ClapInstance& instance)
{
    instance.params->flush(instance.plugin, &instance.events.list, &instance.sink.list);
    clapEventsClear(instance.events);
}

double clapInstanceValue(ClapInstance& instance, clap_id id)
{
    double value = 0.0;
    if (!instance.params->get_value(instance.plugin, id, &value))
        return std::numeric_limits<double>::quiet_NaN();
    return value;
}

bool clapInstanceGetState(ClapInstance& instance, std::vector<unsigned char>& state, std::string& error,
                          std::size_t chunk)
{
    ClapOutStream stream;
    clapOutStreamInit(stream, chunk);
    if (!instance.state->save(instance.plugin, &stream.stream)) {
        error = "the plug-in gave no state";
        return false;
    }
    // Reached just when save succeeds, so after a failure the caller's state is as it was.
    state = std::move(stream.bytes);
    return true;
}

bool clapInstanceSetState(ClapInstance& instance, const std::vector<unsigned char>& state, std::string& error,
                          std::size_t chunk)
{
    ClapInStream stream;
    // The stream takes its own copy of the bytes, so state can be loaded again.
    clapInStreamInit(stream, state, chunk);
    if (!instance.state->load(instance.plugin, &stream.stream)) {
        error = "the plug-in refused the state";
        return false;
    }
    return true;
}
