#include "measure/hum_removal.h"

#include <sys/stat.h>

#include <memory>

#include "audio/audio_input.h"
#include "measure/hum_finder.h"
#include "measure/settings_at_rate.h"
#include "messages/failure.h"
#include "plugin/settings_text.h"

namespace {

bool isRegularFile(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

PluginSettings humRemovalFor(const PluginSettings& settings, const std::string& input)
{
    if (input == "-" || !isRegularFile(input))
        throw Failure(input == "-" ? standardInputName : input,
                      "--hum auto reads a file twice, to find its hum and to filter it, and a stream gives what it "
                      "holds once; find the hum with `quillmere-render hum`, then give --hum HZ or --notch HZ,...");
    double sampleRate = 0.0;
    HumReport hum;
    {
        AudioInput in(input);
        sampleRate = in.info().samplerate;
        hum = findHum(humSpectrumOf(in));
    }
    if (!hum.found)
        throw Failure(input, "--hum auto finds no hum in it to remove (`quillmere-render hum` tells what it finds)");
    std::string error;
    const std::unique_ptr<EffectInstance> probe = settings.effect->instantiate(error);
    if (probe == nullptr)
        throw Failure("the plug-in", error);
    std::vector<double> notches;
    for (const HumHarmonic& h : hum.harmonics) {
        if (h.notch && h.number <= *settings.findHum + 1)
            notches.push_back(h.hz);
    }
    PluginSettings removal = settings;
    removal.findHum.reset();
    removal.stages = stagesOver(settings.stages.front(), notchChain(*probe, notches, "--hum auto"));
    if (!removal.hasState)
        narrowNotches(*probe, removal.stages, removal.automation);
    return settingsAt(removal, sampleRate);
}
