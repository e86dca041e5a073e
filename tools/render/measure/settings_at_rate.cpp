#include "measure/settings_at_rate.h"

#include <cstdio>
#include <algorithm>
#include <map>
#include <memory>

#include "measure/notch_placement.h"
#include "messages/failure.h"
#include "messages/number_text.h"
#include "plugin/settings_text.h"

namespace {

void refuseAtOrAboveHalf(const std::string& given, double hz, double sampleRate)
{
    if (hz >= sampleRate / 2.0)
        throw Failure(given, numberText(hz) + " Hz is at or above half the sample rate of " + numberText(sampleRate) +
                                 " Hz");
}

}  // namespace

void refuseUnreachableFrequencies(const PluginSettings& settings, double sampleRate)
{
    for (const std::vector<Assignment>& stage : settings.stages) {
        for (const Assignment& a : stage) {
            if (a.notchHz)
                refuseAtOrAboveHalf(a.given, *a.notchHz, sampleRate);
            else if (isHertz(a.unit))
                refuseAtOrAboveHalf(a.given, a.plain, sampleRate);
        }
    }
    for (const Automation& automation : settings.automation) {
        if (!isHertz(automation.unit))
            continue;
        for (const AutomationPoint& point : automation.points)
            refuseAtOrAboveHalf(automation.given, point.plain, sampleRate);
    }
}

namespace {

// What a placement depends on besides the effect, its state and the rate, which
// the stages of one settings share: the notch and the other values of its stage.
std::string keyOf(const std::vector<Assignment>& stage, const Assignment& notch)
{
    char text[64];
    std::snprintf(text, sizeof text, "%u %a", notch.id, *notch.notchHz);
    std::string key = text;
    for (const Assignment& a : stage) {
        if (a.id != notch.id) {
            std::snprintf(text, sizeof text, " %u=%a", a.id, a.normalized);
            key += text;
        }
    }
    return key;
}

}  // namespace

PluginSettings settingsAt(const PluginSettings& settings, double sampleRate)
{
    refuseUnreachableFrequencies(settings, sampleRate);
    PluginSettings at = settings;
    std::map<std::string, Placement> placed;
    for (std::vector<Assignment>& stage : at.stages) {
        for (Assignment& a : stage) {
            if (!a.notchHz || a.placed)
                continue;
            const std::string key = keyOf(stage, a);
            auto known = placed.find(key);
            if (known == placed.end())
                known = placed.emplace(key, placeNotch(settings, stage, a, sampleRate)).first;
            const Placement& placement = known->second;
            a.normalized = placement.normalized;
            a.plain = placement.plain;
            a.placed = true;
        }
    }
    return at;
}

namespace {

std::string withUnit(const std::string& value, const std::string& unit)
{
    return unit.empty() ? value : value + " " + unit;
}

// "Cutoff=50.009247 Hz for the notch at 50 Hz".
std::string placementOf(const Assignment& notch)
{
    return notch.title + "=" + withUnit(shortestText(notch.plain), notch.unit) + " for the notch at " + numberText(*notch.notchHz) + " Hz";
}

}  // namespace

std::string placementsOf(const PluginSettings& placed)
{
    std::string text;
    for (const std::vector<Assignment>& stage : placed.stages) {
        for (const Assignment& a : stage) {
            if (a.notchHz)
                text += (text.empty() ? "" : ", ") + placementOf(a);
        }
    }
    return text;
}

std::string settingsUsed(const PluginSettings& placed)
{
    std::string error;
    const std::unique_ptr<EffectInstance> instance = placed.effect->instantiate(error);
    if (instance == nullptr || (placed.hasState && !instance->loadState(placed.state, error)))
        throw Failure("the plug-in", error);
    const char* held = placed.hasState ? " (state)" : " (default)";
    std::string text;
    for (const std::vector<Assignment>& stage : placed.stages) {
        std::string values;
        for (const EffectParameter& p : instance->parameters()) {
            const std::string name = p.title + "=";
            const auto given = std::find_if(stage.begin(), stage.end(), [&](const Assignment& a) { return a.id == p.id; });
            const bool automated = std::any_of(placed.automation.begin(), placed.automation.end(),
                                               [&](const Automation& a) { return a.id == p.id; });
            const std::string value = given == stage.end() ? "" : given->notchHz ? placementOf(*given)
                                                                  : name + withUnit(numberText(given->plain), p.unit);
            values += (values.empty() ? "" : ", ") +
                      (!value.empty() ? value
                       : automated    ? p.title + " automated"
                                      : name + withUnit(numberText(instance->plainOf(p.id, instance->value(p.id))), p.unit) +
                                         held);
        }
        text += (text.empty() ? "" : " + ") + values;
    }
    return text;
}
