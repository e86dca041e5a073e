// The plug-in instances one job runs: for each channel of the audio, the stages
// in series (one instance each, all mono), each started on its settings and
// then run block by block with the automation.
#pragma once

#include <memory>
#include <vector>

#include "host/effect.h"
#include "plugin/settings.h"

// Makes an instance, restores the state, activates it for offline processing
// at sampleRate and starts it on the stage's values and on the automation's
// values at 0 s: a host's parameter flush, then a restart, so that the first
// sample is already filtered with them rather than on the way to them. Throws a
// Failure naming the plug-in when a step fails, and one naming the option of a
// notch that has not been placed for a rate (as for a state, which has none).
std::unique_ptr<EffectInstance> startInstance(const PluginSettings& settings, size_t stage, double sampleRate);

// The instances of one file (or one measurement), on settings whose notches are
// placed for sampleRate (measure/settings_at_rate.h): the constructor throws the
// Failure that startInstance throws.
class Chain {
public:
    Chain(const PluginSettings& settings, int channels, double sampleRate);
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

    // Runs one block of channel c (at most the block size, starting at frame
    // start of the file) through its stages: in is left as it was, and the
    // result is returned, in one of the chain's own buffers. Throws a Failure
    // naming the plug-in when an instance fails the block.
    const float* process(int channel, const float* in, int32_t frames, int64_t start);

private:
    const PluginSettings settings;
    double sampleRate;
    std::vector<std::unique_ptr<EffectInstance>> instances;  // channel by channel, stage by stage
    std::vector<float> buffers[2];
};
