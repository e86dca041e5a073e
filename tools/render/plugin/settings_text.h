// The settings as text: what a user writes on the command line, turned into
// normalised values by the plug-in's own conversions (an instance's, through
// the effect interface): "Cutoff=60" (a title in any case, or an ID, and a plain
// value in the parameter's unit), lists of them ("Cutoff=50,Q=10"), automation
// ("Cutoff=0:200,5:2000": plain values at times in seconds), and notches
// ("notch=50", or --notch 50: the plug-in's frequency parameter, to be placed
// where its notch lies at 50 Hz at each sample rate; see
// measure/settings_at_rate.h); and settings written back as a label.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/effect.h"
#include "plugin/settings.h"

// Each throws a Failure naming the option and its text (such as "--set
// Cutoff=30000") when a name is unknown, a value is not a number or lies outside
// the parameter's range (the message gives the range), a parameter is named
// twice in one text, automation times go back, or a notch is asked of a plug-in
// without exactly one parameter in Hz. The name "notch" is a parameter's where
// the plug-in has one of that title, else it asks for a notch.
std::vector<Assignment> parseAssignments(EffectInstance& plugin, const SettingOption& option);
Automation parseAutomation(EffectInstance& plugin, const std::string& option, std::string_view text);

// Whether a unit is hertz, as a frequency parameter's is: such a value means
// something only below half the sample rate.
bool isHertz(const std::string& unit);

// "Cutoff=1000 Hz, Q=10", "notch=50 Hz": assignments as a label.
std::string describe(const std::vector<Assignment>& assignments);

