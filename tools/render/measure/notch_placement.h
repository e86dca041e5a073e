// Where a notch goes: the value of the plug-in's frequency parameter whose
// notch, measured on real instances at a sample rate, lies nearest the
// frequency asked for. Found from the plug-in's own behaviour, whatever its
// format and however it maps the parameter (this plug-in's prewarp puts its
// notch a little below its Cutoff: 996.8 Hz for 1000 Hz at 48 kHz).
#pragma once

#include <vector>

#include "plugin/settings_text.h"

struct PluginSettings;

struct Placement {
    double normalized;
    double plain;     // as the plug-in converts normalized, a value of few digits
    double centreHz;  // where the notch lies with it
};

// Places notch (one of stage, with its notchHz) at sampleRate, the rest of the
// stage holding their values, each instance made from settings (its effect,
// state and block size; not its automation). The value is one the parameter
// can take (one of its steps, where it has steps), and of those the one whose
// notch lies nearest; its plain value is the shortest text (6 digits or more)
// that the plug-in takes as it takes that one. Throws a Failure naming the notch's option when the
// frequency is beyond what the parameter reaches, or the response shows no
// notch.
Placement placeNotch(const PluginSettings& settings, const std::vector<Assignment>& stage, const Assignment& notch,
                     double sampleRate);
