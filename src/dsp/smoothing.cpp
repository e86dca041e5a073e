// Preparing the smoothing settings for a sample rate.
#include "dsp/smoothing.h"

// Above this smoothing frequency the smoother follows its target at once (the
// float nearest 159154940).
inline constexpr float smoothingInstantFrequency = floatFromBits(0x4d17c830u);
static_assert(smoothingInstantFrequency == 159154944.0f);

// Activation (not the audio thread); nothing runs the smoothers meanwhile.
void smoothingPrepare(SmoothingSettings& settings, float sampleRate)
{
    const float rateOverTwoPi = sampleRate * turnsPerRadian;
    // r / (r + f); a NaN frequency takes this branch too.
    settings.smoothingCoeff = settings.smoothingFrequency > smoothingInstantFrequency
                                  ? 0.0f
                                  : fastReciprocal(settings.smoothingFrequency + rateOverTwoPi) * rateOverTwoPi;
    settings.snapThresholdSquared = settings.snapThreshold * settings.snapThreshold;
}
