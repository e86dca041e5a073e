// First-order smoothing of parameter values, one step per sample, with a snap onto
// the target once close enough, so that the filter can see by exact comparison
// that nothing moves.
#pragma once

struct SmoothingSettings {
    float smoothingCoeff;        // share of the distance that remains after a step
    float snapThresholdSquared;  // snapThreshold squared
    float smoothingFrequency;    // Hz
    float snapThreshold;         // absolute for Q, relative to the target for frequencies
};

void smoothingPrepare(SmoothingSettings& settings, float sampleRate);
// One step from state toward target; the snap distance is absolute.
float smoothAbsolute(const SmoothingSettings& settings, float state, float target);
// One step from state toward target; the snap distance is relative to the target.
float smoothRelative(const SmoothingSettings& settings, float state, float target);
