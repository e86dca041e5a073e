// First-order smoothing of parameter values, one step per sample, with a snap onto
// the target once close enough, so that the filter can see by exact comparison
// that nothing moves and skip its coefficient work.
//
// One set of settings serves every smoothed value; a smoothed value is a plain
// float kept by its user next to its target. The steps run on the audio thread
// per sample: inline, no division, no library call.
#pragma once

#include "dsp/fast_math.h"

struct SmoothingSettings {
    float smoothingCoeff;        // share of the distance that remains after a step
    float snapThresholdSquared;  // snapThreshold squared
    float smoothingFrequency;    // Hz
    float snapThreshold;         // absolute for Q, relative to the target for frequencies
};

// A time constant of 5 ms turned into a frequency with the fast reciprocal: a few
// units in the last place below 1/(2*pi*0.005), and it is this float that counts.
inline constexpr float smoothingDefaultFrequency = floatFromBits(0x41fea5d6u);
static_assert(smoothingDefaultFrequency == turnsPerRadian * fastReciprocal(0.005f));
static_assert(smoothingDefaultFrequency == 31.830975f);

inline constexpr float smoothingDefaultSnapThreshold = floatFromBits(0x3a83126fu);
static_assert(smoothingDefaultSnapThreshold == 0.001f);

// On activation, once the sample rate is known: the pole of the smoother at
// smoothingFrequency (backward Euler) and the squared snap distance. The sample
// rate is not checked.
void smoothingPrepare(SmoothingSettings& settings, float sampleRate);

// The step toward the target shared by both snap rules.
constexpr float smoothingStep(const SmoothingSettings& settings, float state, float target)
{
    return ((state - target) * settings.smoothingCoeff) + target;
}

// One step from state toward target; the snap distance is absolute. A NaN never
// snaps, since every comparison with it is false.
constexpr float smoothAbsolute(const SmoothingSettings& settings, float state, float target)
{
    const float next = smoothingStep(settings, state, target);
    const float distance = next - target;
    return distance * distance <= settings.snapThresholdSquared ? target : next;
}

// One step from state toward target; the snap distance is relative to the target.
constexpr float smoothRelative(const SmoothingSettings& settings, float state, float target)
{
    const float next = smoothingStep(settings, state, target);
    const float distance = next - target;
    return distance * distance <= (settings.snapThresholdSquared * target) * target ? target : next;
}
