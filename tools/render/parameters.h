// The settings a user writes on the command line, turned into normalised values
// by the plug-in's own conversions (an instance's, through the effect
// interface): "Cutoff=60" (a title in any case, or an ID, and a plain value in
// the parameter's unit), lists of them ("Cutoff=50,Q=10"), and automation
// ("Cutoff=0:200,5:2000": plain values at times in seconds).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/effect.h"

struct Assignment {
    uint32_t id;
    std::string title;
    double plain;       // as given
    double normalized;  // as the controller converts it
};

struct AutomationPoint {
    double seconds;
    double normalized;
};

struct Automation {
    uint32_t id;
    std::string title;
    std::vector<AutomationPoint> points;  // in time order, at least one
};

// Each throws a Failure naming the option and its text (such as "--set
// Cutoff=30000") when a name is unknown, a value is not a number or lies outside
// the parameter's range (the message gives the range), a parameter is named
// twice in one text, or automation times go back.
std::vector<Assignment> parseAssignments(EffectInstance& plugin, const std::string& option, std::string_view text);
Automation parseAutomation(EffectInstance& plugin, const std::string& option, std::string_view text);

// The normalised value at a time: before the first point the first value, after
// the last the last, and in between linear in the normalised value.
double automationValueAt(const Automation& automation, double seconds);

// "Cutoff=1000 Hz, Q=10": assignments as a label.
std::string describe(const std::vector<Assignment>& assignments, const std::vector<EffectParameter>& parameters);
