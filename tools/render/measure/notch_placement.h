// Where a notch goes: the value of the plug-in's frequency parameter whose
// notch lies nearest the frequency asked for at a sample rate, so that a tone
// there drops as far as the plug-in lets it (this plug-in's prewarp puts its
// notch a little below its Cutoff: 996.8 Hz for 1000 Hz at 48 kHz). Found
// from the plug-in's own arithmetic (notch_model.h) and confirmed on a real
// instance, whatever its format and however it maps the parameter; found by
// measurement alone for a plug-in unlike the model. Any command may place
// notches so (settings_at_rate.h places those of a whole chain).
#pragma once

#include <optional>
#include <vector>

#include "measure/notch_model.h"
#include "plugin/settings_text.h"

struct PluginSettings;

struct Placement {
    double normalized;
    double plain;     // as the plug-in converts normalized, a value of few digits
    double centreHz;  // where the notch lies with it
};

// Where a model of the plug-in puts the notch nearest a frequency: notch_model.h's,
// or a stand-in in a test.
using NotchModel = std::optional<ModelledNotch> (*)(double hz, double sampleRate, float lowest, float highest);

// Places notch (one of stage, with its notchHz) at sampleRate, the rest of the
// stage holding their values, each instance made from settings (its effect,
// state and block size; not its automation). The value is one the parameter
// can take (one of its steps, where it has steps), and of those the one whose
// notch lies nearest; its plain value is the shortest text (6 digits or more)
// that the plug-in takes as it takes that one.
//
// The model's Cutoff is taken when a real instance, measured with it, has its
// notch where the model says (a measurement of a millisecond or two); else the
// value is found by measurement alone, which takes some tens of milliseconds
// and lands on the nearer end of the span of values across the frequency,
// within a fraction of a decibel of the best. Throws a Failure naming the
// notch's option when the frequency is beyond what the parameter reaches, or
// the response shows no notch.
Placement placeNotch(const PluginSettings& settings, const std::vector<Assignment>& stage, const Assignment& notch,
                     double sampleRate, NotchModel model = modelCutoffNearest);
