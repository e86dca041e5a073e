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

// The frequencies of a list of notches, "50,100,150" (one or more); throws a
// Failure naming subject when one is not a frequency.
std::vector<double> notchFrequencies(std::string_view list, const std::string& subject);

// Mains hum's frequencies: the fundamental and as many harmonics above it.
std::vector<double> humFrequencies(double fundamental, int harmonics);

// The chain of notches at frequencies: one stage each, in order, each a notch
// placed as --notch places one (measure/settings_at_rate.h). given is the
// option that asks for them, for messages. Throws the Failure of --notch.
std::vector<std::vector<Assignment>> notchChain(EffectInstance& plugin, const std::vector<double>& frequencies,
                                                const std::string& given);

// The Q a notch gets where nothing gives one: a narrow notch, since whoever
// asks for a notch at a frequency wants that frequency out and the rest kept
// (the plug-in's default Q of 0.5 takes 4.4 dB off 100 Hz with the notch at 50).
inline constexpr double notchQ = 10.0;

// Gives the parameter titled Q (where the plug-in has one, and notchQ lies in
// its range) the value notchQ in each stage that asks for a notch and gives Q
// no value, unless automation moves Q.
void narrowNotches(EffectInstance& plugin, std::vector<std::vector<Assignment>>& stages,
                   const std::vector<Automation>& automation = {});
Automation parseAutomation(EffectInstance& plugin, const std::string& option, std::string_view text);

// Whether a unit is hertz, as a frequency parameter's is: such a value means
// something only below half the sample rate.
bool isHertz(const std::string& unit);

// "Cutoff=1000 Hz, Q=10", "notch=50 Hz": assignments as a label, each number
// to digits significant digits.
std::string describe(const std::vector<Assignment>& assignments, int digits = 6);

