/*
 * Brings plug-in instances up and runs audio through them block by block. The constructor fills
 * one flat list with a started instance for each channel and stage; process() then walks one
 * channel's stretch of it, setting the automation before each instance's block and handing each
 * stage's output to the next.
 */
#include "chain.h"

#include "failure.h"

namespace {

void check(bool done, const std::string& error)
{
    if (!done)
        throw Failure("the plug-in", error);
}

void setAutomation(PluginInstance& instance, const std::vector<Automation>& automation, double seconds)
{
    for (const Automation& a : automation)
        instanceSetParameter(instance, a.id, automationValueAt(a, seconds));
}

}  // namespace

void startInstance(PluginInstance& instance, const PluginSettings& settings, size_t stage, FUnknown* context,
                   double sampleRate)
{
    std::string error;
    check(instanceCreate(instance, *settings.module, settings.cid, context, error), error);
    if (settings.hasState)
        check(instanceSetState(instance, settings.state, error), error);
    check(instanceActivate(instance, sampleRate, settings.blockSize, kOffline, error), error);
    for (const Assignment& a : settings.stages[stage])
        instanceSetParameter(instance, a.id, a.normalized);
    setAutomation(instance, settings.automation, 0.0);
    check(instanceProcess(instance, nullptr, nullptr, 0) == kResultOk, "the parameter flush failed");
    instanceRestart(instance);
}

Chain::Chain(const PluginSettings& chainSettings, int channels, double rate)
    : settings(chainSettings), sampleRate(rate)
{
    hostContextInit(context);
    for (int c = 0; c < channels; ++c) {
        for (size_t s = 0; s < settings.stages.size(); ++s) {
            instances.push_back(std::make_unique<OwnedInstance>());
            startInstance(instances.back()->instance, settings, s, asUnknown(context), sampleRate);
        }
    }
    for (std::vector<float>& buffer : buffers)
        buffer.resize(static_cast<size_t>(settings.blockSize));
}

const float* Chain::process(int channel, const float* in, int32 frames, int64 start)
{
    const size_t stages = settings.stages.size();
    // Automation is read once a block, at its first frame: start 24000 at 48000 Hz gives 0.5 s.
    const double seconds = static_cast<double>(start) / sampleRate;
    const float* from = in;
    for (size_t s = 0; s < stages; ++s) {
        // With 3 stages, stage 2 of channel 1 is instance 1 * 3 + 2 = 5.
        PluginInstance& instance = instances[static_cast<size_t>(channel) * stages + s]->instance;
        // Two buffers serve any number of stages, since a stage reads the one it does not write:
        // stage 1 reads 0 and writes 1, stage 2 the reverse. All channels share them, so the next
        // call overwrites the result.
        float* to = buffers[s % 2].data();
        setAutomation(instance, settings.automation, seconds);
        if (instanceProcess(instance, from, to, frames) != kResultOk)
            throw Failure("the plug-in", "failed to process the block from sample " + std::to_string(start));
        from = to;
    }
    return from;
}
