#include "plugin/chain.h"

#include "messages/failure.h"
#include "messages/number_text.h"

namespace {

void check(bool done, const std::string& error)
{
    if (!done)
        throw Failure("the plug-in", error);
}

void setAutomation(EffectInstance& instance, const std::vector<Automation>& automation, double seconds)
{
    for (const Automation& a : automation)
        instance.setParameter(a.id, automationValueAt(a, seconds));
}

}  // namespace

std::unique_ptr<EffectInstance> startInstance(const PluginSettings& settings, size_t stage, double sampleRate)
{
    if (settings.findHum)
        throw Failure("--hum auto", "finds each file's hum, and a state keeps no file's; give the notches with "
                                    "--hum HZ or --notch HZ,...");
    for (const Assignment& a : settings.stages[stage]) {
        if (!a.placed)
            throw Failure(a.given, "a notch is placed for each file's sample rate, and a state keeps no rate; give " +
                                       a.title + " with --set (`quillmere-render response --notch " +
                                       numberText(*a.notchHz) + " --rate RATE` names it)");
    }
    std::string error;
    std::unique_ptr<EffectInstance> instance = settings.effect->instantiate(error);
    check(instance != nullptr, error);
    if (settings.hasState)
        check(instance->loadState(settings.state, error), error);
    check(instance->activate(sampleRate, settings.blockSize, ProcessMode::offline, error), error);
    for (const Assignment& a : settings.stages[stage])
        instance->setParameter(a.id, a.normalized);
    setAutomation(*instance, settings.automation, 0.0);
    check(instance->process(nullptr, nullptr, 0), "the parameter flush failed");
    instance->restart();
    return instance;
}

Chain::Chain(const PluginSettings& placed, int channels, double rate) : settings(placed), sampleRate(rate)
{
    for (int c = 0; c < channels; ++c) {
        for (size_t s = 0; s < settings.stages.size(); ++s)
            instances.push_back(startInstance(settings, s, sampleRate));
    }
    for (std::vector<float>& buffer : buffers)
        buffer.resize(static_cast<size_t>(settings.blockSize));
}

const float* Chain::process(int channel, const float* in, int32_t frames, int64_t start)
{
    const size_t stages = settings.stages.size();
    const double seconds = static_cast<double>(start) / sampleRate;
    const float* from = in;
    for (size_t s = 0; s < stages; ++s) {
        EffectInstance& instance = *instances[static_cast<size_t>(channel) * stages + s];
        float* to = buffers[s % 2].data();
        setAutomation(instance, settings.automation, seconds);
        if (!instance.process(from, to, frames))
            throw Failure("the plug-in", "failed to process the block from sample " + std::to_string(start));
        from = to;
    }
    return from;
}
