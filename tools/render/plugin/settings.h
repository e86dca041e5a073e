// What every instance of a run starts from: each value the user gave, as the
// parameter it sets with its plain and normalised value (settings_text.h reads
// them from the command line), the stages in series, the automation and the
// state. A notch, until it is placed for a sample rate
// (measure/settings_at_rate.h), holds only the frequency it asks for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/effect.h"

// One option that gives values, as the user wrote it: --set, --stage or
// --notch, and its text.
struct SettingOption {
    std::string option;  // "--set"
    std::string text;    // "Cutoff=60,Q=8"; for --notch the frequency alone, "50"
    std::string given() const { return option + " " + text; }
};

struct Assignment {
    uint32_t id;
    std::string title;
    std::string unit;   // the parameter's, as the plug-in names it
    double plain;       // as given, or as placed for a notch
    double normalized;  // as the plug-in converts it
    std::string given;  // the option that gave it, for messages ("--set Cutoff=60,Q=8")
    // For a notch: the frequency in Hz its centre is to lie at. Until it is
    // placed for a sample rate, plain and normalized hold nothing.
    std::optional<double> notchHz;
    bool placed = false;
};

struct AutomationPoint {
    double seconds;
    double plain;
    double normalized;
};

struct Automation {
    uint32_t id;
    std::string title;
    std::string unit;
    std::string given;                    // "--automate Cutoff=0:200,5:2000"
    std::vector<AutomationPoint> points;  // in time order, at least one
};

// What every instance of a run starts from and follows.
struct PluginSettings {
    Effect* effect = nullptr;  // the plug-in, open for as long as the settings are used
    bool hasState = false;
    std::vector<unsigned char> state;  // --load-state, restored before the settings
    // The values each stage starts on, in series order; at least one stage.
    std::vector<std::vector<Assignment>> stages{{}};
    std::vector<Automation> automation;  // followed by every stage
    int32_t blockSize = 512;
    // --hum auto: each file's stages are the notches its hum asks for, up to
    // this many harmonics above the fundamental, each over the values of the
    // one stage here (measure/hum_removal.h makes them).
    std::optional<int> findHum;
};

// The normalised value at a time: before the first point the first value, after
// the last the last, and in between linear in the normalised value.
double automationValueAt(const Automation& automation, double seconds);

// values with over's values in place of (or beside) their own.
std::vector<Assignment> overlaid(std::vector<Assignment> values, const std::vector<Assignment>& over);
// Whether values give parameter id a value.
bool names(const std::vector<Assignment>& values, uint32_t id);
// The instances in series: each stage's own values over values (those of --set,
// or of a curve).
std::vector<std::vector<Assignment>> stagesOver(const std::vector<Assignment>& values,
                                                const std::vector<std::vector<Assignment>>& stages);
