// Where the plug-in this tool is built with puts its notch, from its own
// arithmetic (the engine of src/dsp, which the module is built from): with a
// Cutoff as the plug-in holds it, a float, the engine's coefficients at a
// sample rate give the notch to the bit, since the lowpass plus the highpass
// output of its filter is nought exactly where tan(pi f / rate) equals the
// integrator gain. That gain is not a smooth function of the Cutoff: the fast
// tangent's steps hold it on one value over hundreds of floats (at 50 Hz and
// 48 kHz, 3.6 mHz apart) with a fine ripple on each step, so the notch nearest a
// frequency is found among the floats, not by inverting a formula.
//
// Placing a notch (notch_placement.h) starts here, then measures the value it
// finds on a real instance: a plug-in that is not the one modelled (another
// build, another version) is placed by measurement alone. The page in the
// browser places its notches with this very source, compiled for it
// (web/notch-model).
#pragma once

#include <optional>

// The notch's frequency, in Hz, for Cutoff cutoff at sampleRate.
double modelNotchHz(float cutoff, double sampleRate);

struct ModelledNotch {
    float cutoff;
    double hz;  // modelNotchHz(cutoff)
};

// Of the Cutoffs from lowest to highest (the parameter's range), the one whose
// notch lies nearest hz at sampleRate: the prewarp inverted (the Cutoff scaled
// by how far its notch lies from hz, until it stays), the neighbouring floats
// searched on both sides of where the notch passes hz, over the steps of the
// fast tangent next to it. Nothing when no Cutoff in the range puts its notch on
// either side of hz.
std::optional<ModelledNotch> modelCutoffNearest(double hz, double sampleRate, float lowest, float highest);
