// The settings a user writes on the command line, turned into normalised values
// by the plug-in's own conversions (an instance's, through the effect
// interface): "Cutoff=60" (a title in any case, or an ID, and a plain value in
// the parameter's unit), lists of them ("Cutoff=50,Q=10"), automation
// ("Cutoff=0:200,5:2000": plain values at times in seconds), and notches
// ("notch=50", or --notch 50: the plug-in's frequency parameter, to be placed
// where its notch lies at 50 Hz at each sample rate; see settings_at_rate.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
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
    // placed for a sample rate (settings_at_rate.h), plain and normalized hold
    // nothing.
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

// Each throws a Failure naming the option and its text (such as "--set
// Cutoff=30000") when a name is unknown, a value is not a number or lies outside
// the parameter's range (the message gives the range), a parameter is named
// twice in one text, automation times go back, or a notch is asked of a plug-in
// without exactly one parameter in Hz. The name "notch" is a parameter's where
// the plug-in has one of that title, else it asks for a notch.
std::vector<Assignment> parseAssignments(EffectInstance& plugin, const SettingOption& option);
Automation parseAutomation(EffectInstance& plugin, const std::string& option, std::string_view text);

// The normalised value at a time: before the first point the first value, after
// the last the last, and in between linear in the normalised value.
double automationValueAt(const Automation& automation, double seconds);

// Whether a unit is hertz, as a frequency parameter's is: such a value means
// something only below half the sample rate.
bool isHertz(const std::string& unit);

// "Cutoff=1000 Hz, Q=10", "notch=50 Hz": assignments as a label.
std::string describe(const std::vector<Assignment>& assignments);

// A plain value as the messages and labels show it: "%g", 6 digits.
std::string numberText(double value);
