/*
 * Turns a request for automatic hum removal into an ordinary chain of notches. humRemovalFor has
 * humNotchesIn analyse the file, then builds the stages from the frequencies it returns and
 * settles them at the file's rate.
 */
#include "measure/hum_removal.h"

#include <memory>

#include "audio/audio_input.h"
#include "measure/hum_finder.h"
#include "measure/settings_at_rate.h"
#include "messages/failure.h"
#include "plugin/settings_text.h"

HumNotches humNotchesIn(const std::string& input, int upTo)
{
    HumNotches notches;
    HumReport hum;
    {
        AudioInput in(input);
        notches.sampleRate = in.info().samplerate;
        hum = findHum(humSpectrumOf(in));
    }
    if (!hum.found)
        throw Failure(inputName(input),
                      "--hum auto finds no hum in it to remove (`quillmere-render hum` tells what it finds)");
    for (const HumHarmonic& h : hum.harmonics) {
        // Goes by harmonic number, not by place in the list: if only harmonics 3 and 5 are worth a
        // notch and upTo is 2, the result is empty.
        if (h.notch && h.number <= upTo)
            notches.hz.push_back(h.hz);
    }
    return notches;
}

PluginSettings humRemovalFor(const PluginSettings& settings, const std::string& input)
{
    if (!readsAgain(input))
        throw Failure(inputName(input),
                      "--hum auto reads a file twice, to find its hum and to filter it, and a stream gives what it "
                      "holds once; find the hum with `quillmere-render hum`, then give --hum HZ or --notch HZ,...");
    // findHum must be set. It counts harmonics above the fundamental, so 3 means up to number 4.
    const HumNotches hum = humNotchesIn(input, *settings.findHum + 1);
    std::string error;
    const std::unique_ptr<EffectInstance> probe = settings.effect->instantiate(error);
    if (probe == nullptr)
        throw Failure("the plug-in", error);
    PluginSettings removal = settings;
    removal.findHum.reset();
    removal.stages = stagesOver(settings.stages.front(), notchChain(*probe, hum.hz, "--hum auto"));
    if (!removal.hasState)
        narrowNotches(*probe, removal.stages, removal.automation);
    return settingsAt(removal, hum.sampleRate);
}
