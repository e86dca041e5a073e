// notch-model.wasm: where the page puts a notch, found by quillmere-render's
// own notch model (tools/render/measure/notch_model.cpp, this very source
// compiled for the browser, over the plug-in's engine from src/dsp), so that
// the page's notch "at 50 Hz" gets the Cutoff that `quillmere-render --notch
// 50` gets at the same rate, to the bit. quillmere-render confirms the model's
// choice on a real instance as well; the page runs the plug-in it models (its
// WebAssembly build, quillmere.wasm, from the same engine), so the model alone
// decides here.
//
// A module that imports nothing and starts nothing, with its functions and
// its memory exported; it holds no state between calls.
#include <cmath>
#include <limits>
#include <optional>

#include "measure/notch_model.h"

#define QM_NOTCH_MODEL_EXPORT(name) extern "C" __attribute__((export_name(name)))

// The Cutoff, from lowest to highest, whose notch lies nearest hz at
// sampleRate; NaN when no Cutoff in that range has its notch on either side
// of hz (beyond the filter's reach at that rate).
QM_NOTCH_MODEL_EXPORT("cutoffNearest") float qmCutoffNearest(double hz, double sampleRate, float lowest, float highest)
{
    const std::optional<ModelledNotch> nearest = modelCutoffNearest(hz, sampleRate, lowest, highest);
    return nearest ? nearest->cutoff : std::numeric_limits<float>::quiet_NaN();
}

// Where the notch of Cutoff cutoff lies at sampleRate, in Hz.
QM_NOTCH_MODEL_EXPORT("notchHz") double qmNotchHz(float cutoff, double sampleRate)
{
    return modelNotchHz(cutoff, sampleRate);
}
